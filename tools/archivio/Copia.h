#pragma once

#include "archive/Motore.h"

#include <QTextStream>

namespace zt::archivio {

// "copia SORGENTE DESTINAZIONE": copies every row of an archive into another one, also between
// engines (a shop moving from SQLite to PostgreSQL). The destination is created when missing and
// refused when it already holds data; the copy is one transaction, checked before it is
// committed: the same number of rows in every table and the same sum of balances.
// Throws std::runtime_error with an Italian message; the destination is then left unchanged.
void copiaArchivio(const IndirizzoArchivio& sorgente, const IndirizzoArchivio& destinazione,
                   QTextStream& out);

} // namespace zt::archivio
