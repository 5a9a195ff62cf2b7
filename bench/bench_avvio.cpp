// Start-up time to the first window: the real client on a demo archive and a bare Qt widgets
// window, each started as a new process under a private Xvfb, interleaved, timed from just
// before the process starts to the moment the X server maps its window ("Autenticazione" for the
// client). Prints both medians and their ratio.
//
//   bench_avvio [runs]        (at least 10; 15 by default)
//
// ZT_CLIENT_BIN names another client binary to time (an earlier build, for a before/after).
// ZT_TEMPI_AVVIO=1 in the client's environment makes it write each start-up step's time.
//
// Figures (RelWithDebInfo, on a 2-core machine; the wide spread comes from the machine's other
// work, paused for the later runs):
//   first:   client 141.9 / 138.9 ms, bare window 22.5 / 18.2 ms, ratio 6.30 / 7.64 (each start
//            waited for `chromium --version`, and saved the registry store once per value)
//   then:    client  66.9 /  66.6 ms, bare window 26.4 / 24.5 ms, ratio 2.53 / 2.72 (the
//            browser's version kept for the same browser file and confirmed two seconds after
//            the show; one save of the store per group of values)
//   now:     client 41.4 / 43.8 / 41.5 ms, bare window 22.4 / 23.9 / 21.7 ms, ratio 1.85 (40
//            runs) / 1.83 / 1.91 (15 runs), the machine otherwise idle: the login window's style
//            icons kept as pixels in the cache folder instead of a walk through the icon theme
//            (the walk runs two seconds after the show, to confirm them); fontconfig's reading
//            of its configuration on a thread of its own from the program's start; the key
//            grabs of the desktop lock sent together, with one wait for the X server instead of
//            three per grab; one X connection for the lock, the idle time and the folder
//            windows; window titles read only when a folder window is open. (Before the last
//            two: ratio 2.05 in 40 runs.)
// What remains, in processor instructions up to the show (callgrind): the dynamic loader 21 M
// (the bare window 16 M: the client also loads Qt Network with its Kerberos libraries, Qt Sql
// and PC/SC), the application object 10 M (the same), the login window 8 M (fonts and tab
// layout), the archive's open and schema check 5 M (the SQL driver plugin), settings 1.5 M,
// the desktop lock 3 M; the bare window uses 26 M in all. Besides, the client waits on the X
// server for three windows (backdrop, program bar, login form), its key grabs, pointer and
// keyboard settings and the look for folder windows, and on one synchronous save of the lock's
// state file.
#include "ProcessiSottoX.h"
#include "support/PostazioneClient.h"
#include "x11/ServerX.h"

#include <QCoreApplication>
#include <cstdio>

using namespace zt::bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int giri = std::max(10, argc > 1 ? QByteArray(argv[1]).toInt() : 15);
    zt::test::ServerX x;
    if (!x.avviato()) {
        std::fprintf(stderr, "Xvfb non avviato\n");
        return 2;
    }
    zt::test::PostazioneClient postazione;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString client =
        qEnvironmentVariable("ZT_CLIENT_BIN", bin + QStringLiteral("/zentorival-explorer"));
    if (!postazione.prepara(x.display(), bin, client,
                            QStringLiteral(ZT_DIST_DIR "/installazione.ini"))) {
        std::fprintf(stderr, "postazione di prova non preparata\n");
        return 2;
    }
    QProcessEnvironment envMinima = QProcessEnvironment::systemEnvironment();
    envMinima.insert(QStringLiteral("DISPLAY"), x.display());
    envMinima.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    std::vector<double> tempiClient, tempiMinima;
    // A pair where a window was not seen (a map notice lost under load) is run again.
    for (int i = 0, tentativi = 0; i < giri && tentativi < 3 * giri; ++tentativi) {
        QProcess c;
        c.setProcessEnvironment(postazione.ambiente);
        c.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto tc = tempoAllaFinestra(x.display(), c, postazione.programma, {},
                                          QStringLiteral("Autenticazione"));
        ferma(c);
        QProcess m;
        m.setProcessEnvironment(envMinima);
        const auto tm = tempoAllaFinestra(x.display(), m, programmaFinestraMinima(), {},
                                          QString::fromLatin1(titoloMinimo));
        ferma(m);
        if (!tc || !tm) {
            std::fprintf(stderr, "giro %d: finestra non vista, ripetuto\n", i + 1);
            continue;
        }
        ++i;
        tempiClient.push_back(*tc);
        tempiMinima.push_back(*tm);
        std::printf("giro %2d: client %7.1f ms, finestra Qt minima %7.1f ms\n", i, *tc, *tm);
    }
    if (tempiClient.size() < static_cast<size_t>(giri)) {
        std::fprintf(stderr, "troppi giri senza finestra\n");
        return 1;
    }
    const double mc = mediana(tempiClient), mm = mediana(tempiMinima);
    std::printf("mediana client (fino a \"Autenticazione\"): %.1f ms\n", mc);
    std::printf("mediana finestra Qt minima: %.1f ms\n", mm);
    std::printf("rapporto: %.2f\n", mc / mm);
    return 0;
}
