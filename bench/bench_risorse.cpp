// Memory and idle processor of the real client, beside a bare Qt widgets window, under a private
// Xvfb with a manager station listening on loopback (as in a shop):
//   - resident memory of the bare window, of the client at the login window, and of the client
//     alone (not its Chromium) in mario's session with the browser open;
//   - processor time and wake-ups of the client while nobody touches it, for `secondi` at the
//     login window and then as long in the session.
//
//   bench_risorse [secondi]   (600 by default)
//
// ZT_CLIENT_BIN names another client binary to measure (an earlier build, for a before/after).
#include "ProcessiSottoX.h"
#include "support/PostazioneClient.h"
#include "support/Supporto.h"
#include "x11/ServerX.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>

using namespace zt::bench;

namespace {

void attendi(int ms) {
    QEventLoop ciclo;
    QTimer::singleShot(ms, &ciclo, &QEventLoop::quit);
    ciclo.exec();
}

// Resident memory after the program settled (the checks it makes two seconds after its window).
qint64 memoriaDopo(qint64 pid, int ms) {
    attendi(ms);
    const auto l = leggiProcesso(pid);
    return l ? l->rssKiB : -1;
}

// Processor time and wake-ups over `secondi` without input; false when the process ended.
bool inattivo(const char* dove, qint64 pid, int secondi) {
    const auto prima = leggiProcesso(pid);
    attendi(secondi * 1000);
    const auto dopo = leggiProcesso(pid);
    if (!prima || !dopo) {
        std::fprintf(stderr, "%s: il client non c'è più\n", dove);
        return false;
    }
    const Consumo c = consumoTra(*prima, *dopo);
    std::printf("%s, %d s senza input: processore %.3f ms, risvegli %lld\n", dove, secondi,
                static_cast<double>(c.cpuNs) / 1e6, static_cast<long long>(c.risvegli));
    return true;
}

bool accedi(const QString& display, const QString& utente, const QString& password) {
    using zt::test::xdotool;
    QProcess cerca;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    cerca.setProcessEnvironment(env);
    cerca.start(QStringLiteral("xdotool"),
                {"search", "--onlyvisible", "--name", QStringLiteral("^Autenticazione$")});
    cerca.waitForFinished(30000);
    const QString finestra = QString::fromLatin1(cerca.readAllStandardOutput()).section('\n', 0, 0);
    return !finestra.isEmpty() && xdotool(display, {"windowfocus", "--sync", finestra}) &&
           xdotool(display, {"type", "--delay", "50", utente}) &&
           xdotool(display, {"key", "Tab"}) &&
           xdotool(display, {"type", "--delay", "50", password}) &&
           xdotool(display, {"key", "Return"});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int secondi = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 600;
    zt::test::ServerX x;
    if (!x.avviato())
        return 2;

    QProcessEnvironment envMinima = QProcessEnvironment::systemEnvironment();
    envMinima.insert(QStringLiteral("DISPLAY"), x.display());
    envMinima.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess minima;
    minima.setProcessEnvironment(envMinima);
    if (!tempoAllaFinestra(x.display(), minima, programmaFinestraMinima(), {},
                           QString::fromLatin1(titoloMinimo))) {
        std::fprintf(stderr, "finestra minima non vista\n");
        return 1;
    }
    const qint64 memoriaMinima = memoriaDopo(minima.processId(), 5000);
    ferma(minima);

    // The manager station: accepts the workstation and keeps the connection, saying nothing.
    QTcpServer gestore;
    const QString host = zt::test::loopbackLibero(
        [&](const QString& indirizzo) { return gestore.listen(QHostAddress(indirizzo), 9393); });
    zt::test::PostazioneClient postazione;
    const QString bin = QCoreApplication::applicationDirPath();
    if (host.isEmpty() ||
        !postazione.prepara(
            x.display(), bin,
            qEnvironmentVariable("ZT_CLIENT_BIN", bin + QStringLiteral("/zentorival-explorer")),
            QStringLiteral(ZT_DIST_DIR "/installazione.ini")) ||
        !postazione.impostaGestore(host)) {
        std::fprintf(stderr, "postazione di prova non preparata\n");
        return 2;
    }
    QProcess client;
    client.setProcessEnvironment(postazione.ambiente);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!tempoAllaFinestra(x.display(), client, postazione.programma, {},
                           QStringLiteral("Autenticazione"))) {
        std::fprintf(stderr, "finestra di accesso non vista\n");
        return 1;
    }
    const qint64 pid = client.processId();
    const qint64 memoriaLogin = memoriaDopo(pid, 10000);
    if (!gestore.hasPendingConnections()) {
        std::fprintf(stderr, "il client non si è collegato al gestore\n");
        return 1;
    }
    std::printf("memoria residente: finestra Qt minima %.1f MB, client alla finestra di accesso "
                "%.1f MB\n",
                static_cast<double>(memoriaMinima) / 1024.0,
                static_cast<double>(memoriaLogin) / 1024.0);
    std::fflush(stdout);
    if (!inattivo("finestra di accesso", pid, secondi))
        return 1;

    if (!accedi(x.display(), QStringLiteral("mario"), QStringLiteral("rossi"))) {
        std::fprintf(stderr, "accesso non riuscito\n");
        return 1;
    }
    // Chromium started and loaded the home page.
    const qint64 memoriaSessione = memoriaDopo(pid, 20000);
    std::printf("memoria residente: client in sessione con Chromium aperto %.1f MB (il client "
                "solo)\n",
                static_cast<double>(memoriaSessione) / 1024.0);
    std::fflush(stdout);
    const bool ok = inattivo("sessione", pid, secondi);
    ferma(client);
    return ok ? 0 : 1;
}
