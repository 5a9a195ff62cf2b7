#pragma once

#include "archive/Righe.h"

#include <QList>

namespace zt {
class Archivio;
}

namespace zt::gestore {

// The favourites (`TabPreferiti`, the same for every customer) as the desk edits them: the
// whole list is read, changed and written back in one transaction.
class PreferitiGestore {
public:
    explicit PreferitiGestore(Archivio& archivio);

    // In the order the workstations write them (the client's own read).
    QList<RigaPreferito> elenco();
    // Replaces the list with `nuovi`, if the archive still holds `letti` (what elenco() gave
    // when editing began); otherwise another station changed it and nothing is written.
    // A name must be usable as the shortcut's file name at every login. Throws ErroreDati.
    void salva(const QList<RigaPreferito>& letti, const QList<RigaPreferito>& nuovi);

    // The reason a favourite is refused, empty when it is fine.
    static QString problema(const RigaPreferito& preferito);

private:
    Archivio& m_archivio;
};

} // namespace zt::gestore
