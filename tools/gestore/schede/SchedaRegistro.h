#pragma once

#include "gestore/archivio/RegistroOperazioni.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

// "Registro": the operations' trail, newest first, filtered by days, workstation, action and a
// text of the operator or the detail; exported to CSV. Read only: rows are never changed.
class SchedaRegistro : public QWidget {
    Q_OBJECT
public:
    // `oggi`: the desk's date, the last day shown at first (with the thirty before it).
    SchedaRegistro(RegistroOperazioni& registro, IMessaggi& messaggi, const QDate& oggi,
                   QWidget* parent = nullptr, std::function<QString()> sceltaFile = {});

    void aggiorna();
    void esporta();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    bool m_caricato = false;
    RegistroOperazioni& m_registro;
    IMessaggi& m_messaggi;
    std::function<QString()> m_sceltaFile;
    QList<VoceRegistro> m_voci;
    QDateEdit *m_da, *m_a;
    QLineEdit *m_postazione, *m_testo;
    QComboBox* m_azione;
    QTableWidget* m_elenco;
};

} // namespace zt::gestore
