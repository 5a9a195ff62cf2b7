#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <stdexcept>

namespace zt {
class Archivio;
}

namespace zt::gestore {

// Input the desk refuses; what() is the Italian text shown to the operator. Nothing was written.
class ErroreDati : public std::runtime_error {
public:
    explicit ErroreDati(const QString& testo) : std::runtime_error(testo.toStdString()) {}
};

// One operation of the desk on the archive: opens it, and at the end closes it, which discards
// a transaction not confirmed (so a failure half-way writes nothing). A statement that fails
// drops the connection, so that the next operation opens a fresh one (a server restarted
// meanwhile is reached again).
class Operazione {
public:
    explicit Operazione(Archivio& archivio);
    ~Operazione();
    Operazione(const Operazione&) = delete;
    Operazione& operator=(const Operazione&) = delete;

    // A prepared statement on the archive's own connection; values only as bound parameters.
    QSqlQuery prepara(const QString& sql);
    // Runs a prepared statement; throws ErroreArchivio with the driver's text.
    void esegui(QSqlQuery& query);
    bool tabellaPresente(const QString& tabella);
    // The connection itself, for archive functions that run their own transaction. A failure
    // there must go through guasta().
    QSqlDatabase& db() { return m_db; }
    // After a failed statement: the next operation opens a fresh connection.
    void guasta() { m_db.close(); }

private:
    Archivio& m_archivio;
    QSqlDatabase m_db;
};

// A text field of at most `massimo` characters; `nome` names it in the refusal.
QString controllaLunghezza(const QString& testo, int massimo, const QString& nome);

} // namespace zt::gestore
