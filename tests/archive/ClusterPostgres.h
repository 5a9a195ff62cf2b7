#pragma once

#include "archive/Motore.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

namespace zt::test {

// A private PostgreSQL server for tests and benchmarks: a new cluster (initdb) in a temporary
// folder, its postmaster a child of this program on a free loopback port, stopped by the
// destructor (pg_ctl stop -m immediate) and killed by the kernel if the program dies first.
// Every server process's command line names the folder (cartella()). When the process runs as
// root the server runs as the unprivileged account "nobody" (initdb refuses root). The archive's
// role "zentorival" logs in with the standard installation's PasswordArchivio. Every failure throws
// std::runtime_error with the server's log.
class ClusterPostgres {
public:
    static constexpr const char* password = "trabucolo"; // PasswordArchivio of dist/
    static constexpr const char* ruolo = "zentorival";

    explicit ClusterPostgres(int connessioniMassime = 100);
    ~ClusterPostgres();
    ClusterPostgres(const ClusterPostgres&) = delete;
    ClusterPostgres& operator=(const ClusterPostgres&) = delete;

    int porta() const { return m_porta; }
    QString cartella() const { return m_dir->path(); }
    // A database owned by the archive's role; `nome` comes from the test's own code.
    IndirizzoArchivio creaDatabase(const QString& nome);
    // Empties a database of that role: every table goes.
    void svuota(const IndirizzoArchivio& indirizzo);
    // Ends every server connection of the archive's role (a server restart as seen by clients).
    void interrompiConnessioni();
    // Stops the server (fast shutdown) and starts it again on the same port: every connection
    // ends.
    void riavvia();
    // The server's own log so far.
    QByteArray registro() const;
    // The server's main process (postmaster), parent of every server process (0: stopped).
    qint64 pid() const;
    // Runs a statement as the superuser on the "postgres" database; gives its first value.
    QVariant comeAmministratore(const QString& sql);

    // Starts PgBouncer in front of the server, pooling by transaction with at most
    // `connessioniServer` server connections for up to `clienti` clients; stopped before the
    // server, and tied to this program like it. It resets nothing between clients, so whatever a
    // client leaves on a server connection stays there for the next. Returns the pooler's port.
    int avviaPooler(int connessioniServer, int clienti);
    // `diretto` (a database of this cluster) reached through the pooler.
    IndirizzoArchivio attraversoPooler(IndirizzoArchivio diretto) const;
    // The pooler's process (0: not started).
    qint64 pidPooler() const { return m_pooler ? m_pooler->processId() : 0; }
    // The pooler's own log so far.
    QByteArray registroPooler() const;

private:
    void comando(const QString& programma, const QStringList& argomenti);
    void avviaServer();
    // `modo` is pg_ctl's shutdown mode.
    void ferma(const QString& modo) noexcept;
    void fermaPooler() noexcept;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QString m_dati;
    QString m_passwordAmministratore;
    int m_connessioniMassime = 0;
    int m_porta = 0;
    int m_portaPooler = 0;
    // After the folder: they end before it goes.
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_pooler;
};

} // namespace zt::test
