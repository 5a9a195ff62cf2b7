#pragma once

#include "archive/Righe.h"

#include <QSqlDatabase>
#include <QString>

namespace zt {

// Column types of the archive on SQLite, named after the types the tables were designed with.
namespace tipo {
inline const QString contatore = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
inline const QString siNo = QStringLiteral("INTEGER DEFAULT 0"); // yes/no, 0 or 1
inline const QString valuta = QStringLiteral("REAL");            // euro, 4 decimals
inline const QString lungo = QStringLiteral("INTEGER");          // 32-bit
inline const QString dataOra = QStringLiteral("TEXT");           // "YYYY-MM-DD HH:MM:SS", local
inline const QString memo = QStringLiteral("TEXT");              // long text
QString testo(int caratteri);                                    // text of at most n characters
QString intero(const QString& campo);                            // 16-bit, range checked
} // namespace tipo

// Creates an up-to-date archive: every table and field, the indexes lookups need and the
// browser row of `Applicazioni`. Refuses (ErroreArchivio) when the file already exists.
void creaArchivioNuovo(const QString& percorsoFile);

// Writes a `Utenti` row with the given IDUtente (0: the archive assigns the next one).
// For tests, demos and the admin tool. Throws ErroreArchivio.
void inserisciUtente(const QString& percorsoFile, const RigaUtente& u);
// The same on an open connection; returns the row's IDUtente.
qint32 inserisciUtente(QSqlDatabase& db, const RigaUtente& u);

// Creates the indexes that keep logins, session checks and program lists from scanning whole
// tables. Adds only what is missing; skips tables or fields that are absent.
void creaIndiciRicerca(QSqlDatabase& db);

} // namespace zt
