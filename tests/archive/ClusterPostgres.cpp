/*
 * Builds a throwaway PostgreSQL cluster in a temporary folder and runs its server, and on request
 * PgBouncer, as child processes. The constructor goes from initdb to a started server to the
 * archive's role; after that, databases are made and emptied over short-lived QPSQL connections.
 * One-off programs go through comando, while the two long-running ones are started directly and
 * watched by attendiPronto until a file shows they are ready. m_server and m_pooler are set only
 * for a process that became ready, so a null pointer means there is nothing to stop. The pooler is
 * stopped before the server.
 */
#include "ClusterPostgres.h"

#include "archive/Connessione.h"
#include "support/ProcessoLegato.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace zt::test {

namespace {

const char* const account = "nobody";

[[noreturn]] void fallisci(const QString& testo) {
    throw std::runtime_error(testo.toStdString());
}

// Listening on port 0 makes the system choose a free port. The socket closes on return, so the
// number is only a good guess, and both callers that start a process on it try again with another.
int portaLibera() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        fallisci(QStringLiteral("nessuna porta libera su 127.0.0.1"));
    return server.serverPort();
}

// The account the server's programs run as: "nobody" for root, else this process's own.
std::optional<AccountFiglio> accountServer() {
    // initdb and postgres refuse to run as root, so only then is another account needed; nullopt
    // leaves the child with this process's own.
    if (geteuid() != 0)
        return std::nullopt;
    return accountDiSistema(account);
}

// Hands a path to the server's account. Changing the owner needs root, so the callers check
// geteuid first.
void cedi(const QString& percorso) {
    const AccountFiglio a = accountDiSistema(account);
    if (chown(QFile::encodeName(percorso).constData(), a.uid, a.gid) != 0)
        fallisci(QStringLiteral("chown %1 non riuscito").arg(percorso));
}

// Waits for `processo` (a server just started) until `pronto` holds; false when the process
// ended first or the wait ran out.
template <class Condizione> bool attendiPronto(QProcess& processo, Condizione pronto) {
    // One limit of two minutes for both the start and the wait for readiness.
    const QDeadlineTimer scadenza(120000);
    if (!processo.waitForStarted(static_cast<int>(scadenza.remainingTime())))
        return false;
    while (!scadenza.hasExpired()) {
        // Checked before the condition, so that a ready file left by a process that has already
        // ended does not count.
        if (processo.state() != QProcess::Running)
            return false;
        if (pronto())
            return true;
        // Serves as the pause between two checks, and lets QProcess notice the child's end without
        // an event loop; it returns early when the child ends.
        processo.waitForFinished(50);
    }
    return false;
}

// Runs `sql` on a connection of its own; names and values come from test code. Gives the first
// value the last statement returned.
QVariant esegui(const QString& utente, const QString& password, int porta, const QString& database,
                const QStringList& istruzioni) {
    const QString nome = nuovoNomeConnessione(QStringLiteral("zt_cluster_"));
    QVariant valore;
    {
        // The inner block ends the handle's life before removeDatabase below, which wants no copy
        // of the connection in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(porta);
        db.setDatabaseName(database);
        db.setUserName(utente);
        db.setPassword(password);
        if (!db.open()) {
            const QString testo = db.lastError().text();
            // fallisci throws past the normal clean-up, so the connection is unregistered here
            // first; the error text is copied before that.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            fallisci(QStringLiteral("connessione al server di prova: ") + testo);
        }
        for (const QString& sql :
             QStringList{QStringLiteral("SET client_min_messages = warning")} + istruzioni) {
            // No transaction is opened, so each statement commits by itself; CREATE DATABASE and
            // DROP DATABASE would be refused inside one.
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                const QString testo = q.lastError().text();
                // The query goes before its connection is closed and removed, and its error text
                // was saved above.
                q = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(nome);
                fallisci(sql + QStringLiteral(": ") + testo);
            }
            // Overwritten at every round, so the last statement decides; one that returns no rows
            // leaves an invalid QVariant.
            valore = q.next() ? q.value(0) : QVariant();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return valore;
}

// Quotes a name for SQL, doubling the quotes inside it: a"b becomes "a""b". Quoting also keeps
// capital letters, which PostgreSQL would otherwise fold to lower case.
QString identificatore(const QString& nome) {
    return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

ClusterPostgres::ClusterPostgres(int connessioniMassime)
    : m_dir(std::make_unique<QTemporaryDir>()),
      m_bin(qEnvironmentVariable("ZT_PG_BIN", QStringLiteral("/usr/lib/postgresql/15/bin"))),
      m_connessioniMassime(connessioniMassime) {
    if (!m_dir->isValid())
        fallisci(QStringLiteral("cartella temporanea non creata"));
    m_dati = m_dir->filePath(QStringLiteral("dati"));
    const QString socket = m_dir->filePath(QStringLiteral("socket"));
    const QString filePassword = m_dir->filePath(QStringLiteral("password"));
    m_passwordAmministratore =
        QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral("Zt");
    {
        // The block closes the file, which writes out its buffer before initdb reads it.
        QFile f(filePassword);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_passwordAmministratore.toUtf8()) < 0)
            fallisci(QStringLiteral("file della password non scritto"));
    }
    // QTemporaryDir opens its folder to its owner alone, so under root the server's account can't
    // work in it until it owns it.
    for (const QString& p : {m_dir->path(), filePassword})
        if (geteuid() == 0)
            cedi(p);
    // Runs as the server's account, which therefore owns the data folder, as postgres demands.
    // Every login needs a password, the superuser's being the one in the file.
    comando(QStringLiteral("initdb"),
            {QStringLiteral("-D"), m_dati, QStringLiteral("-U"), QStringLiteral("postgres"),
             QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + filePassword,
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale")});
    // Needed by initdb alone; from here on the password is kept in m_passwordAmministratore.
    QFile::remove(filePassword);
    // Made through comando so that the folder belongs to the server's account. The path is passed
    // as $1 ("-" fills $0), so the shell does not parse it.
    comando(QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("mkdir -p \"$1\""), QStringLiteral("-"), socket});
    // A port found free can be taken before the server binds it: try a few.
    for (int tentativo = 0; !m_server; ++tentativo) {
        // avviaServer reads the port from the member, so it is set anew before each attempt.
        m_porta = portaLibera();
        try {
            avviaServer();
        } catch (const std::runtime_error&) {
            // Attempts 0, 1 and 2 are swallowed and followed by another; the fourth failure goes
            // to the caller. The loop ends when avviaServer has set m_server.
            if (tentativo >= 3)
                throw;
        }
    }
    comeAmministratore(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                           .arg(QLatin1String(ruolo), QLatin1String(password)));
}

ClusterPostgres::~ClusterPostgres() {
    fermaPooler();
    // "immediate" skips the orderly shutdown: the data goes away with the folder, so there is
    // nothing to save.
    ferma(QStringLiteral("immediate"));
}

void ClusterPostgres::avviaServer() {
    // The postmaster is this program's child, never a daemon pg_ctl leaves behind: tied to the
    // test, it dies with it, and its server processes end once they see it gone. Its title
    // (cluster_name) names the cluster's folder in every one of their command lines.
    auto server = std::make_unique<QProcess>();
    server->setWorkingDirectory(m_dir->path());
    server->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the lines from before a riavvia, and those of failed attempts, for registro.
    server->setStandardOutputFile(m_dir->filePath(QStringLiteral("server.log")), QIODevice::Append);
    // Has to come before start, as it prepares how the child is launched.
    legaAlTest(*server, SIGKILL, accountServer());
    server->start(m_bin + QStringLiteral("/postgres"),
                  {QStringLiteral("-D"), m_dati, QStringLiteral("-p"), QString::number(m_porta),
                   QStringLiteral("-k"), m_dir->filePath(QStringLiteral("socket")),
                   QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                   QStringLiteral("-c"),
                   QStringLiteral("max_connections=%1").arg(m_connessioniMassime),
                   QStringLiteral("-c"), QStringLiteral("shared_buffers=32MB"),
                   QStringLiteral("-c"), QStringLiteral("cluster_name=") + m_dir->path()});
    // The lock file's last line says "ready" once connections are accepted.
    const bool pronto = attendiPronto(*server, [this] {
        QFile f(m_dati + QStringLiteral("/postmaster.pid"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("\nready");
    });
    // The process is ended and waited for before the exception, so that a further attempt finds
    // the data folder free. The log is read after that, with its last lines in it.
    if (!pronto) {
        server->kill();
        server->waitForFinished(60000);
        fallisci(QStringLiteral("il server non è partito: ") + QString::fromLocal8Bit(registro()));
    }
    m_server = std::move(server);
}

// Asks pg_ctl for the shutdown, then waits for the child itself, and kills it if it is still there
// after a minute. Does nothing when the server is not running.
void ClusterPostgres::ferma(const QString& modo) noexcept {
    if (!m_server)
        return;
    // Taken out of the member at once: pid() gives 0 from here on, and a second call returns
    // early.
    const auto server = std::move(m_server);
    try {
        comando(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dati, QStringLiteral("-w"),
                                           QStringLiteral("-m"), modo, QStringLiteral("stop")});
    } catch (const std::exception&) {
        // Ended below all the same.
    }
    if (!server->waitForFinished(60000)) {
        server->kill();
        server->waitForFinished(60000);
    }
}

// Keeps m_porta and the data folder, so addresses given out earlier stay valid. Unlike the
// constructor it tries once: if the start fails, it throws and the server stays stopped.
void ClusterPostgres::riavvia() {
    ferma(QStringLiteral("fast"));
    avviaServer();
}

QByteArray ClusterPostgres::registro() const {
    QFile log(m_dir->filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

qint64 ClusterPostgres::pid() const {
    return m_server ? m_server->processId() : 0;
}

// Runs a program to its end as the server's account, within three minutes; a crash, a non-zero
// exit code or a timeout throws with its output and the server's log.
void ClusterPostgres::comando(const QString& programma, const QStringList& argomenti) {
    // "bash" is looked up in the PATH and an absolute path is used as it is; other names are taken
    // from the PostgreSQL folder, so initdb becomes m_bin/initdb.
    const QString percorso = programma == QLatin1String("bash") || programma.startsWith(u'/')
                                 ? programma
                                 : m_bin + QLatin1Char('/') + programma;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir->path());
    legaAlTest(p, SIGKILL, accountServer());
    p.start(percorso, argomenti);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fallisci(QStringLiteral("%1 non riuscito: %2 %3 %4")
                     .arg(programma, p.errorString(), QString::fromLocal8Bit(p.readAll()),
                          QString::fromLocal8Bit(registro())));
}

QVariant ClusterPostgres::comeAmministratore(const QString& sql) {
    return esegui(QStringLiteral("postgres"), m_passwordAmministratore, m_porta,
                  QStringLiteral("postgres"), {sql});
}

// Any database of that name is dropped first, so the caller gets an empty one. The two statements
// go over separate connections, and the drop fails while someone is still connected to it.
IndirizzoArchivio ClusterPostgres::creaDatabase(const QString& nome) {
    comeAmministratore(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(identificatore(nome)));
    comeAmministratore(QStringLiteral("CREATE DATABASE %1 OWNER %2")
                           .arg(identificatore(nome), QLatin1String(ruolo)));
    ImpostazioniArchivio impostazioni;
    impostazioni.motore = TipoMotore::PostgreSQL;
    impostazioni.server = QStringLiteral("127.0.0.1");
    impostazioni.porta = m_porta;
    impostazioni.database = nome;
    impostazioni.utente = QLatin1String(ruolo);
    // The loopback server of the tests has no certificate.
    impostazioni.sicurezza = QStringLiteral("prefer");
    return IndirizzoArchivio::postgresql(impostazioni, QLatin1String(password));
}

void ClusterPostgres::svuota(const IndirizzoArchivio& a) {
    // Uses m_porta, not the address's own port, so the statements go straight to the server even
    // when the address leads through the pooler.
    esegui(a.utente, a.password, m_porta, a.database,
           {QStringLiteral("DROP SCHEMA public CASCADE"), QStringLiteral("CREATE SCHEMA public")});
}

// The administrator's session belongs to another role, so it does not end itself. The call only
// sends the signals: a connection may live a moment longer.
void ClusterPostgres::interrompiConnessioni() {
    comeAmministratore(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE usename = '%1'")
                           .arg(QLatin1String(ruolo)));
}

// With a pooler already running the loop is skipped: its port is returned and the two limits given
// are not applied.
int ClusterPostgres::avviaPooler(int connessioniServer, int clienti) {
    const QString cartella = m_dir->filePath(QStringLiteral("pooler"));
    comando(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("mkdir -p \"$1\""),
                                     QStringLiteral("-"), cartella});
    const QString utenti = cartella + QStringLiteral("/utenti.txt");
    // The role's SCRAM secret, not its password: with it the pooler checks the workstations and
    // passes their proof on to the server.
    const QString segreto =
        comeAmministratore(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = '%1'")
                               .arg(QLatin1String(ruolo)))
            .toString();
    const QString configurazione = cartella + QStringLiteral("/pgbouncer.ini");
    for (int tentativo = 0; !m_pooler; ++tentativo) {
        const int porta = portaLibera();
        {
            // Both files are rewritten at each attempt, as the port changes, and closed by the
            // block before the pooler reads them. The "*" entry sends any database name on to the
            // same name on the server.
            QFile u(utenti);
            QFile c(configurazione);
            if (!u.open(QIODevice::WriteOnly) ||
                u.write(
                    QStringLiteral("\"%1\" \"%2\"\n").arg(QLatin1String(ruolo), segreto).toUtf8()) <
                    0 ||
                !c.open(QIODevice::WriteOnly) ||
                c.write(QStringLiteral("[databases]\n* = host=127.0.0.1 port=%1\n"
                                       "[pgbouncer]\nlisten_addr = 127.0.0.1\nlisten_port = %2\n"
                                       "unix_socket_dir =\nauth_type = scram-sha-256\n"
                                       "auth_file = %3\npool_mode = transaction\n"
                                       "default_pool_size = %4\nmax_client_conn = %5\n"
                                       "server_reset_query =\nlogfile = %6/pgbouncer.log\n"
                                       "pidfile = %6/pgbouncer.pid\n")
                            .arg(m_porta)
                            .arg(porta)
                            .arg(utenti)
                            .arg(connessioniServer)
                            .arg(clienti)
                            .arg(cartella)
                            .toUtf8()) < 0)
                fallisci(QStringLiteral("configurazione del pooler non scritta"));
        }
        // After the writing, since the files were created by root and the pooler reads them as the
        // other account.
        if (geteuid() == 0)
            for (const QString& p : {cartella, utenti, configurazione})
                cedi(p);
        // In the foreground, this program's child, tied to it like the server. Each client is
        // one open file, so the pooler takes the hard limit.
        auto pooler = std::make_unique<QProcess>();
        pooler->setWorkingDirectory(cartella);
        // Its messages go to the logfile set above, which registroPooler reads.
        pooler->setStandardOutputFile(QProcess::nullDevice());
        pooler->setStandardErrorFile(QProcess::nullDevice());
        legaAlTest(*pooler, SIGKILL, accountServer(), true);
        // One left by an attempt that did not listen would be taken for this one's.
        QFile::remove(cartella + QStringLiteral("/pgbouncer.pid"));
        pooler->start(QStringLiteral("/usr/sbin/pgbouncer"), {configurazione});
        // The pid file is written once the pooler listens.
        const bool pronto = attendiPronto(*pooler, [&cartella] {
            return QFile::exists(cartella + QStringLiteral("/pgbouncer.pid"));
        });
        if (pronto) {
            m_pooler = std::move(pooler);
            // Set only with a pooler that listens, since attraversoPooler takes 0 as not started.
            m_portaPooler = porta;
        } else {
            pooler->kill();
            pooler->waitForFinished(60000);
            if (tentativo >= 3)
                fallisci(QStringLiteral("il pooler non è partito: ") +
                         QString::fromLocal8Bit(registroPooler()));
        }
    }
    return m_portaPooler;
}

void ClusterPostgres::fermaPooler() noexcept {
    if (!m_pooler)
        return;
    const auto pooler = std::move(m_pooler);
    // Asks politely with SIGTERM and kills after ten seconds, so the destructor can't hang on it.
    pooler->terminate();
    if (!pooler->waitForFinished(10000)) {
        pooler->kill();
        pooler->waitForFinished(60000);
    }
}

// Works on its own copy: only the port and the pooler flag change, while user, password and
// database stay those of the direct address.
IndirizzoArchivio ClusterPostgres::attraversoPooler(IndirizzoArchivio diretto) const {
    if (m_portaPooler == 0)
        fallisci(QStringLiteral("pooler non avviato"));
    diretto.porta = m_portaPooler;
    diretto.pooler = true;
    return diretto;
}

QByteArray ClusterPostgres::registroPooler() const {
    QFile log(m_dir->filePath(QStringLiteral("pooler/pgbouncer.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace zt::test
