#pragma once

#include <QDateTime>
#include <QSqlDatabase>

namespace zt {

// How long the archive keeps what tells who a customer is and what he did: the log of the pages
// he visited and the link from his session rows to him. Money and times stay, so the accounts
// still add up. 0 days (the default): everything is kept, as before.

struct EsitoPulizia {
    int sessioni = 0; // rows made anonymous
};

// The first moment still kept: `adesso` minus `giorni` days; invalid when `giorni` is 0 or less.
QDateTime limiteConservazione(const QDateTime& adesso, int giorni);

// In one transaction, every session that ended before `limite` loses its page log (empty) and
// its customer (IDUtente 0, a code no customer has); start, end and workstation stay. Open
// sessions are never touched. Throws ErroreArchivio.
EsitoPulizia pulisciArchivio(QSqlDatabase& db, const QDateTime& limite);

} // namespace zt
