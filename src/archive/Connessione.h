#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace zt {

// Opens a Qt SQL connection on the archive file for shared use: busy timeout, rollback journal.
// Without `crea` a missing file is an error (never a new empty archive). Throws ErroreArchivio;
// on failure the connection is closed again.
void apriConnessione(QSqlDatabase& db, const QString& percorsoFile, bool crea = false);
// A unique Qt SQL connection name with the given prefix.
QString nuovoNomeConnessione(const QString& prefisso);
// Removes the Qt SQL connection (closing it first).
void rimuoviConnessione(const QString& nome);

// Runs a prepared query; throws ErroreArchivio with the driver's text on failure.
void esegui(QSqlQuery& query);
// Prepares a query (forward only); throws ErroreArchivio with the driver's text on failure.
QSqlQuery preparaQuery(QSqlDatabase& db, const QString& sql);
// Prepares and runs a statement without parameters.
QSqlQuery esegui(QSqlDatabase& db, const QString& sql);

} // namespace zt
