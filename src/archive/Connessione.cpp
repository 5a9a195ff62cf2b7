#include "archive/Connessione.h"

#include "archive/Archivio.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

namespace zt {

namespace {

QString uriFile(const QString& percorsoFile, bool crea) {
    // '?', '#' and '%' would end or change the path inside a URI; the empty authority keeps a
    // path starting with "//" a path.
    const QByteArray percorso =
        QUrl::toPercentEncoding(QFileInfo(percorsoFile).absoluteFilePath(), "/");
    return QStringLiteral("file://") + QString::fromLatin1(percorso) +
           (crea ? QStringLiteral("?mode=rwc") : QStringLiteral("?mode=rw"));
}

QString testoErrore(const QSqlError& errore) {
    const QString testo = errore.text().trimmed();
    return testo.isEmpty() ? QStringLiteral("errore sconosciuto del database") : testo;
}

} // namespace

QString nuovoNomeConnessione(const QString& prefisso) {
    static QAtomicInt contatore;
    return prefisso + QString::number(contatore.fetchAndAddRelaxed(1) + 1);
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

void apriConnessione(QSqlDatabase& db, const QString& percorsoFile, bool crea) {
    db.close();
    db.setDatabaseName(uriFile(percorsoFile, crea));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString testo = testoErrore(db.lastError());
        db.close();
        throw ErroreArchivio((QStringLiteral("Impossibile aprire l'archivio ") + percorsoFile +
                              QStringLiteral(": ") + testo)
                                 .toStdString());
    }
    try {
        // Other workstations may reach the file over a network file system: no WAL there.
        // Best effort: a file another program holds in WAL mode cannot switch while shared.
        QSqlQuery(QStringLiteral("PRAGMA journal_mode=DELETE"), db);
        // A file that is not an archive opens fine and fails only at its first read.
        esegui(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const ErroreArchivio& e) {
        db.close();
        throw ErroreArchivio("Impossibile aprire l'archivio " + percorsoFile.toStdString() + ": " +
                             e.what());
    }
}

void esegui(QSqlQuery& query) {
    if (!query.exec())
        throw ErroreArchivio(testoErrore(query.lastError()).toStdString());
}

QSqlQuery preparaQuery(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw ErroreArchivio(testoErrore(query.lastError()).toStdString());
    return query;
}

QSqlQuery esegui(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query = preparaQuery(db, sql);
    esegui(query);
    return query;
}

} // namespace zt
