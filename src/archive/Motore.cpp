#include "archive/Motore.h"

#include "archive/Archivio.h"
#include "archive/Connessione.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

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

bool sicurezzaValida(const QString& s) {
    return s == QLatin1String("prefer") || s == QLatin1String("require") ||
           s == QLatin1String("verify-full");
}

// Set on every server connection, or through a pooler in every transaction.
const std::pair<const char*, const char*> impostazioniServer[] = {
    // As SQLite's busy timeout: a row held by a stuck workstation fails the operation.
    {"lock_timeout", "10000"}, // Motore::attesaBlocco
    // Notices (an index already there) would otherwise go to the workstation's stderr.
    {"client_min_messages", "warning"},
};

[[noreturn]] void nonAperto(QSqlDatabase& db, const IndirizzoArchivio& a, const QString& testo) {
    db.close();
    throw ErroreArchivio((QStringLiteral("Impossibile aprire l'archivio ") + a.descrizione() +
                          QStringLiteral(": ") + testo)
                             .toStdString());
}

void apriSqlite(QSqlDatabase& db, const IndirizzoArchivio& a, bool crea,
                std::chrono::milliseconds attesa) {
    db.setDatabaseName(uriFile(a.percorsoFile, crea));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=") +
                         QString::number(std::max<qint64>(1, attesa.count())));
    if (!db.open())
        nonAperto(db, a, testoErroreSql(db.lastError()));
    try {
        // Other workstations may reach the file over a network file system: no WAL there.
        // Best effort: a file another program holds in WAL mode cannot switch while shared.
        QSqlQuery(QStringLiteral("PRAGMA journal_mode=DELETE"), db);
        // A file that is not an archive opens fine and fails only at its first read.
        esegui(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const ErroreArchivio& e) {
        nonAperto(db, a, QString::fromUtf8(e.what()));
    }
}

void apriPostgres(QSqlDatabase& db, const IndirizzoArchivio& a) {
    // Connection values go to libpq as quoted values, never into SQL; the password only here.
    db.setHostName(a.server);
    db.setPort(a.porta);
    db.setDatabaseName(a.database);
    db.setUserName(a.utente);
    db.setPassword(a.password);
    if (!sicurezzaValida(a.sicurezza))
        nonAperto(db, a, QStringLiteral("modalità di sicurezza sconosciuta"));
    db.setConnectOptions(QStringLiteral("sslmode=") + a.sicurezza +
                         QStringLiteral(";connect_timeout=10;application_name=zentorival"));
    if (!db.open())
        nonAperto(db, a, testoErroreSql(db.lastError()));
    // Through a pooler a SET would stay on whichever server connection ran it: the same values
    // are set for each transaction instead (Archivio::iniziaTransazione).
    if (a.pooler)
        return;
    try {
        for (const auto& [nome, valore] : impostazioniServer)
            esegui(db,
                   QStringLiteral("SET %1 = %2").arg(QLatin1String(nome), QLatin1String(valore)));
    } catch (const ErroreArchivio& e) {
        nonAperto(db, a, QString::fromUtf8(e.what()));
    }
}

QSqlQuery eseguiCon(QSqlDatabase& db, const QString& sql, const QList<QVariant>& valori) {
    QSqlQuery q = preparaQuery(db, sql);
    for (int i = 0; i < valori.size(); ++i)
        q.bindValue(i, valori[i]);
    esegui(q);
    return q;
}

} // namespace

IndirizzoArchivio IndirizzoArchivio::sqlite(const QString& percorsoFile) {
    IndirizzoArchivio a;
    a.percorsoFile = percorsoFile;
    return a;
}

IndirizzoArchivio IndirizzoArchivio::postgresql(const ImpostazioniArchivio& i,
                                                const QString& password) {
    IndirizzoArchivio a;
    a.motore = TipoMotore::PostgreSQL;
    a.server = i.server;
    a.porta = i.porta;
    a.database = i.database;
    a.utente = i.utente;
    a.password = password;
    a.sicurezza = i.sicurezza;
    return a;
}

IndirizzoArchivio IndirizzoArchivio::postazione(const ImpostazioniArchivio& i,
                                                const QString& password) {
    IndirizzoArchivio a = postgresql(i, password);
    if (i.portaPooler > 0) {
        a.porta = i.portaPooler;
        a.pooler = true;
    }
    return a;
}

std::optional<IndirizzoArchivio> IndirizzoArchivio::daUrl(const QString& testo) {
    const QUrl url(testo, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return std::nullopt;
    if (!url.password().isEmpty())
        throw ErroreArchivio("La password non va scritta nell'indirizzo: usare --password-stdin "
                             "o la variabile PGPASSWORD");
    ImpostazioniArchivio i;
    if (!url.host().isEmpty())
        i.server = url.host();
    i.porta = url.port(5432);
    if (!url.userName().isEmpty())
        i.utente = url.userName();
    const QString database = url.path().mid(1);
    if (!database.isEmpty())
        i.database = database;
    const QString sslmode = QUrlQuery(url).queryItemValue(QStringLiteral("sslmode"));
    if (!sslmode.isEmpty())
        i.sicurezza = sslmode;
    if (!sicurezzaValida(i.sicurezza) || database.contains(QLatin1Char('/')))
        throw ErroreArchivio("Indirizzo del server non valido: " + testo.toStdString());
    return postgresql(i, QString());
}

QString IndirizzoArchivio::descrizione() const {
    if (motore == TipoMotore::SQLite)
        return percorsoFile;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(utente, server).arg(porta).arg(database);
}

Motore Motore::di(const QSqlDatabase& db) {
    return Motore(db.driverName() == QLatin1String("QPSQL") ? TipoMotore::PostgreSQL
                                                            : TipoMotore::SQLite);
}

QString Motore::driver() const {
    return server() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

void Motore::apri(QSqlDatabase& db, const IndirizzoArchivio& indirizzo, bool crea,
                  std::chrono::milliseconds attesa) const {
    db.close();
    if (server())
        apriPostgres(db, indirizzo);
    else
        apriSqlite(db, indirizzo, crea, attesa);
}

QString Motore::impostazioniTransazione() const {
    QStringList valori;
    for (const auto& [nome, valore] : impostazioniServer)
        valori << QStringLiteral("set_config('%1', '%2', true)")
                      .arg(QLatin1String(nome), QLatin1String(valore));
    return QStringLiteral("SELECT ") + valori.join(QStringLiteral(", "));
}

QString Motore::inizioTransazione() const {
    return server() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString Motore::bloccoRiga() const {
    // SQLite's IMMEDIATE transaction already holds the whole file.
    return server() ? QStringLiteral(" FOR UPDATE") : QString();
}

QString Motore::addebitoInUnaIstruzione(bool azzeraSeNegativo) const {
    if (!server())
        return {};
    // Same meaning as reading the balance and writing it back rounded: the UPDATE takes the
    // row lock, reads the latest committed balance and rounds to the Currency's 4 decimals
    // (half away from zero, as round() does on NUMERIC); an empty balance counts as 0, as it
    // reads. CAST, not "::", which Qt would take for a placeholder.
    const QString nuovo =
        QStringLiteral("round(COALESCE(Saldo, 0) - CAST(:importo AS NUMERIC), 4)");
    return QStringLiteral("UPDATE Utenti SET Saldo = ") +
           (azzeraSeNegativo ? QStringLiteral("GREATEST(%1, 0)").arg(nuovo) : nuovo) +
           QStringLiteral(" WHERE IDUtente = :id RETURNING Saldo");
}

QString Motore::secondiTra(const QString& inizio, const QString& fine) const {
    if (server())
        return QStringLiteral("CAST(EXTRACT(EPOCH FROM (CAST(%2 AS TIMESTAMP) - CAST(%1 AS "
                              "TIMESTAMP))) AS BIGINT)")
            .arg(inizio, fine);
    return QStringLiteral("(CAST(strftime('%s', %2) AS INTEGER) - CAST(strftime('%s', %1) AS "
                          "INTEGER))")
        .arg(inizio, fine);
}

QString Motore::ordineRighe(const QString& contatore) const {
    // A table without counter keeps on the server only the physical order of its rows.
    if (server())
        return contatore.isEmpty() ? QStringLiteral("ctid") : contatore;
    return QStringLiteral("rowid");
}

QString Motore::contatore() const {
    return server() ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                    : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString Motore::valuta() const {
    // SQLite has no exact decimal type; every write is rounded to 4 decimals instead.
    return server() ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("REAL");
}

QString Motore::nome(const QString& identificatore) const {
    // Unquoted names are lowered by PostgreSQL; quoted ones must be lowered to match them.
    QString n = server() ? identificatore.toLower() : identificatore;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

bool Motore::tabellaPresente(QSqlDatabase& db, const QString& tabella) const {
    const QString sql =
        server() ? QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                  "current_schema() AND upper(table_name) = upper(?)")
                 : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                  "upper(name) = upper(?)");
    return eseguiCon(db, sql, {tabella}).next();
}

QStringList Motore::campi(QSqlDatabase& db, const QString& tabella) const {
    const QString sql =
        server() ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                  "table_schema = current_schema() AND upper(table_name) = "
                                  "upper(?) ORDER BY ordinal_position")
                 : QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    QSqlQuery q = eseguiCon(db, sql, {tabella});
    QStringList nomi;
    while (q.next())
        nomi << q.value(0).toString();
    return nomi;
}

bool Motore::indicePresente(QSqlDatabase& db, const QString& indice) const {
    const QString sql = server() ? QStringLiteral("SELECT 1 WHERE to_regclass(?) IS NOT NULL")
                                 : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                  "'index' AND upper(name) = upper(?)");
    return eseguiCon(db, sql, {server() ? nome(indice) : indice}).next();
}

bool Motore::chiavePrimaria(QSqlDatabase& db, const QString& tabella, const QString& campo) const {
    if (server())
        return eseguiCon(db,
                         QStringLiteral("SELECT 1 FROM pg_index i JOIN pg_attribute a ON "
                                        "a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                                        "WHERE i.indisprimary AND i.indrelid = to_regclass(?) "
                                        "AND upper(a.attname) = upper(?)"),
                         {nome(tabella), campo})
            .next();
    // Only an INTEGER PRIMARY KEY is the row id itself.
    QSqlQuery q = eseguiCon(db,
                            QStringLiteral("SELECT pk, upper(type) FROM pragma_table_info(?) "
                                           "WHERE upper(name) = upper(?)"),
                            {tabella, campo});
    return q.next() && q.value(0).toInt() == 1 && q.value(1).toString() == QLatin1String("INTEGER");
}

QStringList Motore::indiciDaTogliere(QSqlDatabase& db, const QString& tabella,
                                     const QString& campo) const {
    if (server()) // PostgreSQL drops a field's indexes with the field
        return {};
    QSqlQuery q = eseguiCon(
        db,
        QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list(?) il, "
                       "pragma_index_info(il.name) ii WHERE upper(ii.name) = upper(?) AND "
                       "il.origin = 'c'"),
        {tabella, campo});
    QStringList indici;
    while (q.next())
        indici << q.value(0).toString();
    return indici;
}

QString Motore::restituisci(const QString& contatore) const {
    return server() ? QStringLiteral(" RETURNING ") + contatore : QString();
}

QVariant Motore::idInserito(QSqlQuery& query) const {
    if (!server())
        return query.lastInsertId();
    return query.next() ? query.value(0) : QVariant();
}

void Motore::allineaContatore(QSqlDatabase& db, const QString& tabella,
                              const QString& contatore) const {
    if (!server()) // AUTOINCREMENT already continues after the largest value written
        return;
    // Names come from the fixed schema, never from input.
    esegui(db, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                              "COALESCE((SELECT max(%2) FROM %1), 0) + 1, false)")
                   .arg(tabella.toLower(), contatore.toLower()));
}

} // namespace zt
