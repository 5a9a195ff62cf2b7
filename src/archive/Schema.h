#pragma once

#include "archive/Righe.h"

#include <QSqlDatabase>
#include <QString>

namespace zt {

struct IndirizzoArchivio;
class Motore;

// The settlements of the workstations' journals already applied (one row per settlement).
inline const QString tabellaChiusureApplicate =
    QStringLiteral("CREATE TABLE IF NOT EXISTS ChiusureApplicate (IDVoce VARCHAR(64) PRIMARY KEY, "
                   "Applicata TEXT)");

// The balance top-ups made at the operator's desk: when, how much, by which station. The
// workstation never reads it; the upgrade adds it to older archives.
QString tabellaRicariche(const Motore& motore);

// Column types of the archive, named after the types the tables were designed with; the
// counter and money types differ between engines (Motore).
namespace tipo {
inline const QString siNo = QStringLiteral("INTEGER DEFAULT 0"); // yes/no, 0 or 1
inline const QString lungo = QStringLiteral("INTEGER");          // 32-bit
inline const QString dataOra = QStringLiteral("TEXT");           // "YYYY-MM-DD HH:MM:SS", local
inline const QString memo = QStringLiteral("TEXT");              // long text
QString testo(int caratteri);                                    // text of at most n characters
QString intero(const QString& campo);                            // 16-bit, range checked
} // namespace tipo

// Creates an up-to-date archive: every table and field, the indexes lookups need and, unless
// `senzaDati`, the browser row of `Applicazioni`. Refuses (ErroreArchivio) when the file already
// exists, or when the server database already holds the archive's tables.
void creaArchivioNuovo(const IndirizzoArchivio& indirizzo, bool senzaDati = false);
void creaArchivioNuovo(const QString& percorsoFile);
// The archive's tables in the order their rows can be copied, with each table's counter field
// (empty when it has none). Ricariche, ChiusureApplicate, Biglietti, Registro and Stampe, last,
// are missing from archives older than them (tabellaFacoltativa).
QList<std::pair<QString, QString>> tabelleArchivio();
bool tabellaFacoltativa(const QString& tabella);

// Writes a `Utenti` row with the given IDUtente (0: the archive assigns the next one).
// For tests, demos and the admin tool. Throws ErroreArchivio.
void inserisciUtente(const IndirizzoArchivio& indirizzo, const RigaUtente& u);
void inserisciUtente(const QString& percorsoFile, const RigaUtente& u);
// The same on an open connection; returns the row's IDUtente.
qint32 inserisciUtente(QSqlDatabase& db, const RigaUtente& u);

// Creates the indexes that keep logins, session checks and program lists from scanning whole
// tables. Adds only what is missing; skips tables or fields that are absent.
void creaIndiciRicerca(QSqlDatabase& db);

} // namespace zt
