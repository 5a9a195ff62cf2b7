#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <chrono>
#include <optional>

namespace zt {

struct IndirizzoArchivio;
class TurnoArchivio;

// Opens a Qt SQL connection (added with the engine's driver) on the archive for shared use.
// SQLite: busy timeout, rollback journal; without `crea` a missing file is an error (never a new
// empty archive). Throws ErroreArchivio; on failure the connection is closed again.
void apriConnessione(QSqlDatabase& db, const IndirizzoArchivio& indirizzo, bool crea = false);
// The same; a SQLite statement waits up to `attesa` for a file other connections hold.
void apriConnessione(QSqlDatabase& db, const IndirizzoArchivio& indirizzo, bool crea,
                     std::chrono::milliseconds attesa);
void apriConnessione(QSqlDatabase& db, const QString& percorsoFile, bool crea = false);
// apriConnessione() once it is this connection's turn on the file (SQLite: see
// Motore::turnoSulFile()); `turno` holds the turn until the caller resets it, also after closing.
// The whole wait, queue and busy file together, lasts at most `attesaMassima`. Without a usable
// queue SQLite's busy handler alone waits, as long.
void apriAlSuoTurno(QSqlDatabase& db, const IndirizzoArchivio& indirizzo,
                    std::optional<TurnoArchivio>& turno, std::chrono::milliseconds attesaMassima);
// A new Qt SQL connection for the engine of `indirizzo`, under a unique name with that prefix.
QSqlDatabase nuovaConnessione(const IndirizzoArchivio& indirizzo, const QString& prefisso);
// A unique Qt SQL connection name with the given prefix.
QString nuovoNomeConnessione(const QString& prefisso);
// Removes the Qt SQL connection (closing it first).
void rimuoviConnessione(const QString& nome);

// The driver's text of an error, never empty.
QString testoErroreSql(const QSqlError& errore);
// Runs a prepared query; throws ErroreArchivio with the driver's text on failure.
void esegui(QSqlQuery& query);
// Prepares a query (forward only); throws ErroreArchivio with the driver's text on failure.
QSqlQuery preparaQuery(QSqlDatabase& db, const QString& sql);
// Runs a statement without parameters, unprepared.
QSqlQuery esegui(QSqlDatabase& db, const QString& sql);

// `sql` with each ":name" placeholder replaced by its value of `valori` as the driver writes
// values into a statement: Qt's PostgreSQL driver sends a prepared statement's values exactly so
// (EXECUTE name ('value', ...)). Placeholders inside quotes and "::" casts are left alone; a
// placeholder without a value throws ErroreArchivio.
QString testoConValori(const QString& sql, const QList<std::pair<QString, QVariant>>& valori,
                       const QSqlDriver& driver);

} // namespace zt
