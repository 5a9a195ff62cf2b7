#pragma once

#include "gestore/archivio/Programmi.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

// "Programmi": the permitted programs (add, change, remove) and, for one customer, which of
// them he may start and which start by themselves at his login.
class SchedaProgrammi : public QWidget {
    Q_OBJECT
public:
    SchedaProgrammi(Programmi& programmi, IMessaggi& messaggi, QWidget* parent = nullptr);

    void carica();
    void aggiungi();
    void salvaProgramma();
    void rimuovi();
    void caricaConcessioni();
    void salvaConcessioni();

protected:
    // Read from the archive when first shown, not while the window is being built.
    void showEvent(QShowEvent* evento) override;

private:
    bool m_caricato = false;
    Programmi& m_programmi;
    IMessaggi& m_messaggi;
    QList<RigaApplicazione> m_elenco;
    qint32 m_idCliente = 0; // whose grants the table shows
    QTableWidget *m_tabella, *m_concessioni;
    QLineEdit *m_descrizione, *m_exe, *m_cliente;
    QLabel* m_nomeCliente;
};

} // namespace zt::gestore
