#pragma once

#include "gestore/archivio/StampeGestore.h"

#include <QWidget>
#include <functional>

class QDateEdit;
class QLineEdit;
class QTableWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

// "Stampe": the customers' prints of a period (today by default), by workstation, with totals
// per day and export to CSV.
class SchedaStampe : public QWidget {
    Q_OBJECT
public:
    // `sceltaFile`: asks where to save the CSV (empty: cancelled); a save dialog by default.
    SchedaStampe(StampeGestore& stampe, IMessaggi& messaggi, QWidget* parent = nullptr,
                 std::function<QString()> sceltaFile = {});

    void aggiorna();
    void esporta();

protected:
    // Read from the archive when first shown, not while the window is being built.
    void showEvent(QShowEvent* evento) override;

private:
    bool m_caricato = false;
    StampeGestore& m_stampe;
    IMessaggi& m_messaggi;
    std::function<QString()> m_sceltaFile;
    QList<RigaStampa> m_righe;
    QDateEdit *m_dal, *m_al;
    QLineEdit* m_postazione;
    QTableWidget *m_elenco, *m_totali;
};

} // namespace zt::gestore
