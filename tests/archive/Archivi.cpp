#include "Archivi.h"

#include <QSqlError>
#include <QStringList>
#include <stdexcept>

namespace zt::test {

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

ConnessioneGrezza::ConnessioneGrezza(const QString& percorsoFile) {
    static int contatore = 0;
    m_nome = QStringLiteral("test_grezza_%1").arg(++contatore);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
    m_db.setDatabaseName(percorsoFile);
    if (!m_db.open())
        throw std::runtime_error("cannot open " + percorsoFile.toStdString());
}

ConnessioneGrezza::~ConnessioneGrezza() {
    m_db.close();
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
    QSqlQuery q(m_db);
    QStringList nomi;
    q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabella));
    while (q.next())
        nomi << q.value(1).toString();
    return nomi;
}

} // namespace zt::test
