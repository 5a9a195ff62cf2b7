// Start-up time to the first window: the real client on a demo archive and a bare Qt widgets
// window, each started as a new process under a private Xvfb, interleaved, timed from just
// before the process starts to the moment the X server maps its window ("Autenticazione" for the
// client). Prints both medians and their ratio.
//
//   bench_avvio [runs]        (at least 10; 15 by default)
//
// ZT_CLIENT_BIN names another client binary to time (an earlier build, for a before/after).
#include "support/PostazioneClient.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <vector>

namespace {

const char* const titoloMinimo = "Finestra minima";

// Xvfb of its own, on a display number it picks itself.
class Xvfb {
public:
    Xvfb() {
        m_p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_p.start(QStringLiteral("Xvfb"),
                  {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        QByteArray uscita;
        const QDeadlineTimer scadenza(60000);
        while (m_p.waitForStarted(1000) && !uscita.contains('\n') && !scadenza.hasExpired()) {
            m_p.waitForReadyRead(1000);
            uscita += m_p.readAllStandardOutput();
        }
        bool ok = false;
        const int n = uscita.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(n);
    }
    ~Xvfb() {
        m_p.terminate();
        m_p.waitForFinished(30000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_p;
    QString m_display;
};

QString titolo(Display* d, Window w) {
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom nome = XInternAtom(d, "_NET_WM_NAME", False);
    Atom tipo = None;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dati = nullptr;
    QString t;
    if (XGetWindowProperty(d, w, nome, 0, 1024, False, utf8, &tipo, &formato, &n, &resto, &dati) ==
            Success &&
        dati) {
        t = QString::fromUtf8(reinterpret_cast<char*>(dati), static_cast<int>(n));
        XFree(dati);
    }
    return t;
}

// Starts `programma` and returns the milliseconds until a window titled `atteso` is mapped.
std::optional<double> tempoAllaFinestra(const QString& display, QProcess& p,
                                        const QString& programma, const QStringList& argomenti,
                                        const QString& atteso) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return std::nullopt;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    QElapsedTimer orologio;
    orologio.start();
    p.start(programma, argomenti);
    std::optional<double> ms;
    const QDeadlineTimer scadenza(120000);
    while (!ms && !scadenza.hasExpired()) {
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        if (XPending(d) == 0 && ::poll(&pfd, 1, 200) <= 0)
            continue;
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify && titolo(d, e.xmap.window) == atteso)
            ms = static_cast<double>(orologio.nsecsElapsed()) / 1e6;
    }
    XCloseDisplay(d);
    return ms;
}

void ferma(QProcess& p) {
    p.terminate();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(10000);
    }
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int finestraMinima(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QString::fromLatin1(titoloMinimo));
    w.resize(443, 173);
    w.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--finestra-minima")
        return finestraMinima(argc, argv);
    QCoreApplication app(argc, argv);
    const int giri = std::max(10, argc > 1 ? QByteArray(argv[1]).toInt() : 15);
    Xvfb x;
    if (x.display().isEmpty()) {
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
    for (int i = 0; i < giri; ++i) {
        QProcess c;
        c.setProcessEnvironment(postazione.ambiente);
        c.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto tc = tempoAllaFinestra(x.display(), c, postazione.programma, {},
                                          QStringLiteral("Autenticazione"));
        ferma(c);
        QProcess m;
        m.setProcessEnvironment(envMinima);
        const auto tm = tempoAllaFinestra(x.display(), m, QCoreApplication::applicationFilePath(),
                                          {QStringLiteral("--finestra-minima")},
                                          QString::fromLatin1(titoloMinimo));
        ferma(m);
        if (!tc || !tm) {
            std::fprintf(stderr, "giro %d: finestra non comparsa\n", i + 1);
            return 1;
        }
        tempiClient.push_back(*tc);
        tempiMinima.push_back(*tm);
        std::printf("giro %2d: client %7.1f ms, finestra Qt minima %7.1f ms\n", i + 1, *tc, *tm);
    }
    const double mc = mediana(tempiClient), mm = mediana(tempiMinima);
    std::printf("mediana client (fino a \"Autenticazione\"): %.1f ms\n", mc);
    std::printf("mediana finestra Qt minima: %.1f ms\n", mm);
    std::printf("rapporto: %.2f\n", mc / mm);
    return 0;
}
