// A test program that starts a daemon and then ends badly, run by test_demoni_orfani. ZT_DEMONE
// names the daemon (postgres: a cluster with its pooler; pcscd; Xvfb), ZT_MODO the bad end
// (verifica: a failed check; eccezione: an uncaught exception; abort: a crash; attesa: it waits
// for the SIGKILL CTest sends at its time limit). Before that it prints what names the daemon's
// processes: "segno TEXT" (a text in their command lines), "pid N NAME" (a process so named),
// then "pronto", and waits for a line on its input before it ends.
#include "ClusterPostgres.h"
#include "DemonePcsc.h"
#include "x11/ServerX.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

void annuncia(const QString& riga) {
    std::printf("%s\n", qPrintable(riga));
    std::fflush(stdout);
}

class DemoneAbbandonato : public QObject {
    Q_OBJECT

    // Ends as ZT_MODO says, the daemon still held by the caller.
    void finisciMale() {
        annuncia(QStringLiteral("pronto"));
        char riga[16];
        if (!std::fgets(riga, sizeof riga, stdin))
            QFAIL("nessun via dal test");
        const QByteArray modo = qgetenv("ZT_MODO");
        if (modo == "eccezione")
            throw std::runtime_error("eccezione voluta");
        if (modo == "abort")
            std::abort();
        if (modo == "attesa")
            QThread::sleep(600);
        QVERIFY2(false, "verifica fallita voluta");
    }

private slots:
    void avviaEFinisceMale() {
        const QByteArray demone = qgetenv("ZT_DEMONE");
        if (demone == "postgres") {
            zt::test::ClusterPostgres cluster;
            cluster.avviaPooler(2, 10);
            annuncia(QStringLiteral("segno ") + cluster.cartella());
            annuncia(QStringLiteral("pid %1 postgres").arg(cluster.pid()));
            annuncia(QStringLiteral("pid %1 pgbouncer").arg(cluster.pidPooler()));
            finisciMale();
        } else if (demone == "pcscd") {
            zt::test::DemonePcsc pcscd;
            // Without the virtual reader: whether the daemon dies with the test does not depend
            // on it, and its port is one more thing that a loaded machine can take away.
            const QString errore = pcscd.avvia(false);
            QVERIFY2(errore.isEmpty(), qPrintable(errore));
            annuncia(QStringLiteral("segno ") + pcscd.cartellaConfigurazione());
            finisciMale();
        } else if (demone == "Xvfb") {
            zt::test::ServerX server;
            QVERIFY(server.avviato());
            annuncia(QStringLiteral("pid %1 Xvfb").arg(server.pid()));
            finisciMale();
        } else {
            QFAIL("ZT_DEMONE sconosciuto");
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    DemoneAbbandonato test;
    return QTest::qExec(&test, argc, argv);
}

#include "demone_abbandonato.moc"
