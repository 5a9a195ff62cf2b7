#pragma once

#include "gestore/archivio/BigliettiGestore.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPagedPaintDevice;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

// "Biglietti": prepaid tickets. A batch is made from the form (how many, value in euro or in
// minutes, validity, model customer), listed with state and what is left (filtered by batch
// and state), cancelled or marked sold one by one, exported to CSV, saved as PDF or printed.
class SchedaBiglietti : public QWidget {
    Q_OBJECT
public:
    // Asks where to save a file (empty: cancelled).
    using SceltaFile =
        std::function<QString(const QString& titolo, const QString& nome, const QString& filtro)>;
    // Lets the operator choose a printer and draws on it; false when cancelled.
    using Stampante = std::function<bool(const std::function<void(QPagedPaintDevice&)>& disegna)>;

    // `negozio`: the shop's name of the shared settings, printed on every ticket.
    SchedaBiglietti(BigliettiGestore& biglietti, IMessaggi& messaggi,
                    std::function<QString()> negozio, QWidget* parent = nullptr,
                    SceltaFile sceltaFile = {}, Stampante stampante = {});

    void crea();
    void aggiorna();
    void annulla();
    void vendi();
    void esporta();
    void salvaPdf();
    void stampa();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    // The batch to print: the selected row's, else the filter's.
    qint32 lottoScelto() const;
    QString loginScelto() const;
    void aggiornaCampiValidita();

    bool m_caricato = false;
    BigliettiGestore& m_biglietti;
    IMessaggi& m_messaggi;
    std::function<QString()> m_negozio;
    SceltaFile m_sceltaFile;
    Stampante m_stampante;
    QList<RigaBiglietto> m_righe;
    QSpinBox* m_quanti;
    QRadioButton *m_inEuro, *m_inMinuti;
    QDoubleSpinBox* m_euro;
    QSpinBox* m_minuti;
    QComboBox* m_validita;
    QDateEdit* m_finoAl;
    QSpinBox* m_durata;
    QLineEdit* m_modello;
    QLineEdit* m_filtroLotto;
    QComboBox* m_filtroStato;
    QTableWidget* m_elenco;
};

} // namespace zt::gestore
