#include "ClusterPostgres.h"

#include "archive/Connessione.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace zt::test {

namespace {

const char* const account = "nobody";

[[noreturn]] void fallisci(const QString& testo) {
    throw std::runtime_error(testo.toStdString());
}

int portaLibera() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        fallisci(QStringLiteral("nessuna porta libera su 127.0.0.1"));
    return server.serverPort();
}

void cedi(const QString& percorso) {
    const passwd* pw = getpwnam(account);
    if (!pw)
        fallisci(QStringLiteral("manca l'account %1").arg(QLatin1String(account)));
    if (chown(QFile::encodeName(percorso).constData(), pw->pw_uid, pw->pw_gid) != 0)
        fallisci(QStringLiteral("chown %1 non riuscito").arg(percorso));
}

// Runs `sql` on a connection of its own; names and values come from test code. Gives the first
// value the last statement returned.
QVariant esegui(const QString& utente, const QString& password, int porta, const QString& database,
                const QStringList& istruzioni) {
    const QString nome = nuovoNomeConnessione(QStringLiteral("zt_cluster_"));
    QVariant valore;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(porta);
        db.setDatabaseName(database);
        db.setUserName(utente);
        db.setPassword(password);
        if (!db.open()) {
            const QString testo = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            fallisci(QStringLiteral("connessione al server di prova: ") + testo);
        }
        for (const QString& sql :
             QStringList{QStringLiteral("SET client_min_messages = warning")} + istruzioni) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                const QString testo = q.lastError().text();
                q = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(nome);
                fallisci(sql + QStringLiteral(": ") + testo);
            }
            valore = q.next() ? q.value(0) : QVariant();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return valore;
}

QString identificatore(const QString& nome) {
    return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

ClusterPostgres::ClusterPostgres(int connessioniMassime)
    : m_dir(std::make_unique<QTemporaryDir>()),
      m_bin(qEnvironmentVariable("ZT_PG_BIN", QStringLiteral("/usr/lib/postgresql/15/bin"))) {
    if (!m_dir->isValid())
        fallisci(QStringLiteral("cartella temporanea non creata"));
    m_dati = m_dir->filePath(QStringLiteral("dati"));
    const QString socket = m_dir->filePath(QStringLiteral("socket"));
    const QString filePassword = m_dir->filePath(QStringLiteral("password"));
    m_passwordAmministratore =
        QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral("Zt");
    {
        QFile f(filePassword);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_passwordAmministratore.toUtf8()) < 0)
            fallisci(QStringLiteral("file della password non scritto"));
    }
    for (const QString& p : {m_dir->path(), filePassword})
        if (geteuid() == 0)
            cedi(p);
    comando(QStringLiteral("initdb"),
            {QStringLiteral("-D"), m_dati, QStringLiteral("-U"), QStringLiteral("postgres"),
             QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + filePassword,
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale")});
    QFile::remove(filePassword);
    comando(QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("mkdir -p \"$1\""), QStringLiteral("-"), socket});
    // A port found free can be taken before the server binds it: try a few.
    for (int tentativo = 0; !m_avviato; ++tentativo) {
        m_porta = portaLibera();
        try {
            comando(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), m_dati, QStringLiteral("-l"),
                     m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                     QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("-o"),
                     QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c "
                                    "max_connections=%3 -c shared_buffers=32MB")
                         .arg(m_porta)
                         .arg(socket)
                         .arg(connessioniMassime),
                     QStringLiteral("start")});
            m_avviato = true;
        } catch (const std::runtime_error&) {
            if (tentativo >= 3)
                throw;
        }
    }
    comeAmministratore(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                           .arg(QLatin1String(ruolo), QLatin1String(password)));
}

ClusterPostgres::~ClusterPostgres() {
    try {
        fermaPooler();
        ferma();
    } catch (const std::exception&) {
        // The folder goes anyway; a server left running is reported by pg_ctl's own log.
    }
}

void ClusterPostgres::ferma() {
    if (!m_avviato)
        return;
    m_avviato = false;
    comando(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dati, QStringLiteral("-w"), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("stop")});
}

void ClusterPostgres::riavvia() {
    // The options of the first start (port, socket folder, limits) are kept by pg_ctl.
    comando(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dati, QStringLiteral("-l"),
             m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
             QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("restart")});
}

QByteArray ClusterPostgres::registro() const {
    QFile log(m_dir->filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

qint64 ClusterPostgres::pid() const {
    QFile f(m_dati + QStringLiteral("/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readLine().trimmed().toLongLong();
}

void ClusterPostgres::comando(const QString& programma, const QStringList& argomenti) {
    const QString percorso = programma == QLatin1String("bash") || programma.startsWith(u'/')
                                 ? programma
                                 : m_bin + QLatin1Char('/') + programma;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir->path());
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QLatin1String(account),
                                                       QStringLiteral("--"), percorso} +
                                               argomenti);
    else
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
    esegui(a.utente, a.password, m_porta, a.database,
           {QStringLiteral("DROP SCHEMA public CASCADE"), QStringLiteral("CREATE SCHEMA public")});
}

void ClusterPostgres::interrompiConnessioni() {
    comeAmministratore(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE usename = '%1'")
                           .arg(QLatin1String(ruolo)));
}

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
    for (int tentativo = 0; m_pidPooler == 0; ++tentativo) {
        const int porta = portaLibera();
        {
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
        if (geteuid() == 0)
            for (const QString& p : {cartella, utenti, configurazione})
                cedi(p);
        try {
            // runuser's session starts again from the default soft limit on open files; each
            // client is one, so the pooler takes the hard limit.
            comando(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("ulimit -n \"$(ulimit -Hn)\" && exec \"$0\" -d \"$1\""),
                     QStringLiteral("/usr/sbin/pgbouncer"), configurazione});
        } catch (const std::runtime_error&) {
            if (tentativo >= 3)
                throw;
            continue;
        }
        // The pid file is written once the pooler listens.
        for (int attesa = 0; attesa < 200 && m_pidPooler == 0; ++attesa) {
            QFile pid(cartella + QStringLiteral("/pgbouncer.pid"));
            if (pid.open(QIODevice::ReadOnly))
                m_pidPooler = pid.readAll().trimmed().toLongLong();
            if (m_pidPooler == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_pidPooler == 0 && tentativo >= 3)
            fallisci(QStringLiteral("il pooler non è partito: ") +
                     QString::fromLocal8Bit(registroPooler()));
        m_portaPooler = porta;
    }
    return m_portaPooler;
}

void ClusterPostgres::fermaPooler() {
    if (m_pidPooler == 0)
        return;
    const auto pid = static_cast<pid_t>(std::exchange(m_pidPooler, 0));
    // Daemonised, it is not this process's child: a zombie nobody reaps counts as ended.
    const auto vivo = [pid] {
        QFile stato(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stato.open(QIODevice::ReadOnly))
            return false;
        const QByteArray riga = stato.readAll();
        const qsizetype fine = riga.lastIndexOf(')');
        return fine >= 0 && riga.mid(fine + 2, 1) != "Z";
    };
    ::kill(pid, SIGTERM);
    for (int attesa = 0; attesa < 200 && vivo(); ++attesa)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (vivo())
        ::kill(pid, SIGKILL);
}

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
