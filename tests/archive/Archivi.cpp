/*
 * Gives the archive tests their small tools: sample user rows, the archive program's path and
 * address argument, and a raw SQL connection. ConnessioneGrezza opens its connection in the
 * constructor under a name of its own, runs each statement in a short-lived query and unregisters
 * itself in the destructor. Failures come out as std::runtime_error, except in prova, which
 * returns them as false.
 */
#include "Archivi.h"

#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <stdexcept>

namespace zt::test {

QString strumentoArchivio() {
    return qEnvironmentVariable("ZT_BIN_DIR", QStringLiteral(ZT_BIN_DIR)) +
           QStringLiteral("/zentorival-archivio");
}

QString argomentoArchivio(const IndirizzoArchivio& a) {
    if (a.motore == TipoMotore::SQLite)
        return QFileInfo(a.percorsoFile).path();
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(a.utente, a.server)
        .arg(a.porta)
        .arg(a.database);
}

RigaUtente utente(qint32 id, const QString& login, const QString& password, const QString& nome,
                  const QString& cognome, double saldo) {
    RigaUtente u;
    u.IDUtente = id;
    u.Login = login;
    u.Password = password;
    u.Nome = nome;
    u.Cognome = cognome;
    u.Saldo = saldo;
    return u;
}

ConnessioneGrezza::ConnessioneGrezza(const QString& percorsoFile)
    : ConnessioneGrezza(IndirizzoArchivio::sqlite(percorsoFile)) {}

ConnessioneGrezza::ConnessioneGrezza(const IndirizzoArchivio& a) {
    static int contatore = 0;
    // Qt replaces a connection registered under a name already in use, so the counter gives each
    // object another: test_grezza_1, test_grezza_2.
    m_nome = QStringLiteral("test_grezza_%1").arg(++contatore);
    m_db = QSqlDatabase::addDatabase(Motore(a.motore).driver(), m_nome);
    if (a.motore == TipoMotore::SQLite) {
        m_db.setDatabaseName(a.percorsoFile);
    } else {
        m_db.setHostName(a.server);
        m_db.setPort(a.porta);
        m_db.setDatabaseName(a.database);
        m_db.setUserName(a.utente);
        m_db.setPassword(a.password);
    }
    if (!m_db.open())
        throw std::runtime_error("cannot open " + a.descrizione().toStdString());
}

ConnessioneGrezza::~ConnessioneGrezza() {
    m_db.close();
    // removeDatabase wants no handle left on the connection, so the member lets go of it first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nome);
}

bool ConnessioneGrezza::prova(const QString& sql) {
    QSqlQuery q(m_db);
    return q.exec(sql);
}

void ConnessioneGrezza::esegui(const QString& sql) {
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

QVariant ConnessioneGrezza::valore(const QString& sql) {
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    return q.next() ? q.value(0) : QVariant();
}

QStringList ConnessioneGrezza::campi(const QString& tabella) {
    return Motore::di(m_db).campi(m_db, tabella);
}

} // namespace zt::test
