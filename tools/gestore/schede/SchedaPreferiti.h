#pragma once

#include "archive/Righe.h"

#include <QWidget>

class QTableWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

class PreferitiGestore;

// "Preferiti": the favourite sites every customer gets, edited in the table (name, address)
// and written back together; a change made meanwhile at another station is never overwritten.
class SchedaPreferiti : public QWidget {
    Q_OBJECT
public:
    SchedaPreferiti(PreferitiGestore& preferiti, IMessaggi& messaggi, QWidget* parent = nullptr);

    void carica();
    void aggiungi();
    void rimuovi();
    void salva();

protected:
    // Read from the archive when first shown, not while the window is being built.
    void showEvent(QShowEvent* evento) override;

private:
    bool m_caricato = false;
    PreferitiGestore& m_preferiti;
    IMessaggi& m_messaggi;
    QList<RigaPreferito> m_letti; // as the archive held them when the table was filled
    QTableWidget* m_tabella;
};

} // namespace zt::gestore
