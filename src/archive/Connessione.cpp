#include "archive/Connessione.h"

#include "archive/Archivio.h"
#include "archive/Motore.h"

#include <QAtomicInt>

namespace zt {

QString testoErroreSql(const QSqlError& errore) {
    const QString testo = errore.text().trimmed();
    return testo.isEmpty() ? QStringLiteral("errore sconosciuto del database") : testo;
}

QString nuovoNomeConnessione(const QString& prefisso) {
    static QAtomicInt contatore;
    return prefisso + QString::number(contatore.fetchAndAddRelaxed(1) + 1);
}

QSqlDatabase nuovaConnessione(const IndirizzoArchivio& indirizzo, const QString& prefisso) {
    return QSqlDatabase::addDatabase(Motore(indirizzo.motore).driver(),
                                     nuovoNomeConnessione(prefisso));
}

void rimuoviConnessione(const QString& nome) {
    if (!QSqlDatabase::contains(nome))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

void apriConnessione(QSqlDatabase& db, const IndirizzoArchivio& indirizzo, bool crea) {
    Motore(indirizzo.motore).apri(db, indirizzo, crea);
}

void apriConnessione(QSqlDatabase& db, const QString& percorsoFile, bool crea) {
    apriConnessione(db, IndirizzoArchivio::sqlite(percorsoFile), crea);
}

void esegui(QSqlQuery& query) {
    if (!query.exec())
        throw ErroreArchivio(testoErroreSql(query.lastError()).toStdString());
}

QSqlQuery preparaQuery(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw ErroreArchivio(testoErroreSql(query.lastError()).toStdString());
    return query;
}

QSqlQuery esegui(QSqlDatabase& db, const QString& sql) {
    // Sent as it is: PostgreSQL cannot prepare BEGIN, COMMIT, SET or SAVEPOINT.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw ErroreArchivio(testoErroreSql(query.lastError()).toStdString());
    return query;
}

} // namespace zt
