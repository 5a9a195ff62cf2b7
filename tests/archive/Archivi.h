#pragma once

#include "archive/Motore.h"
#include "archive/Righe.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace zt::test {

RigaUtente utente(qint32 id, const QString& login, const QString& password,
                  const QString& nome = {}, const QString& cognome = {}, double saldo = 0);

// The built zentorival-archivio, and how its command line names `indirizzo` (the folder of a
// SQLite file, the server's address without password; the password goes to --password-stdin).
QString strumentoArchivio();
QString argomentoArchivio(const IndirizzoArchivio& indirizzo);

// A plain connection on an archive, as other programs (sqlite3, psql, the manager) see it.
// Closes and removes itself.
class ConnessioneGrezza {
public:
    explicit ConnessioneGrezza(const QString& percorsoFile);
    explicit ConnessioneGrezza(const IndirizzoArchivio& indirizzo);
    ~ConnessioneGrezza();
    ConnessioneGrezza(const ConnessioneGrezza&) = delete;
    ConnessioneGrezza& operator=(const ConnessioneGrezza&) = delete;

    // Runs a statement; fails the test (throws) when it fails.
    void esegui(const QString& sql);
    // Runs a statement and tells whether it succeeded.
    bool prova(const QString& sql);
    // The first column of the first row, or an invalid QVariant.
    QVariant valore(const QString& sql);
    QStringList campi(const QString& tabella);
    QSqlDatabase& db() { return m_db; }

private:
    QString m_nome;
    QSqlDatabase m_db;
};

} // namespace zt::test
