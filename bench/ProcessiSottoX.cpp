/*
 * Starts a program under an X server and times it until a window with the expected title is
 * mapped, reads a process's figures from /proc, and reduces lists of samples to a median or
 * percentile. tempoAllaFinestra leaves the process running whether or not the window was seen, so
 * its caller must end it with ferma. For resource use, two leggiProcesso snapshots of one pid,
 * taken in time order, go to consumoTra. No state is kept between calls.
 */
#include "ProcessiSottoX.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cmath>
#include <poll.h>

namespace zt::bench {

namespace {

QString titolo(Display* d, Window w) {
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom nome = XInternAtom(d, "_NET_WM_NAME", False);
    Atom tipo = None;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dati = nullptr;
    QString t;
    // The length counts 32-bit units, so at most 4096 bytes of title are read. A window without
    // this property, or with another type, yields an empty title.
    if (XGetWindowProperty(d, w, nome, 0, 1024, False, utf8, &tipo, &formato, &n, &resto, &dati) ==
            Success &&
        dati) {
        t = QString::fromUtf8(reinterpret_cast<char*>(dati), static_cast<int>(n));
        XFree(dati);
    }
    return t;
}

QByteArray leggiFile(const QString& nome) {
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The number after `chiave` in a /proc status file.
qint64 campo(const QByteArray& testo, const QByteArray& chiave) {
    const qsizetype i = testo.indexOf(chiave);
    if (i < 0)
        return 0;
    const qsizetype fine = testo.indexOf('\n', i);
    // From "VmRSS:   5120 kB" this cuts out the rest of the line, trims it to "5120 kB" and
    // converts "5120".
    return testo.mid(i + chiave.size(), fine - i - chiave.size())
        .trimmed()
        .split(' ')[0]
        .toLongLong();
}

} // namespace

QString programmaFinestraMinima() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/finestra-minima");
}

std::optional<double> tempoAllaFinestra(const QString& display, QProcess& p,
                                        const QString& programma, const QStringList& argomenti,
                                        const QString& atteso) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return std::nullopt;
    // On the root window this mask reports the mapping of its direct children, which is where
    // top-level windows appear. XSync makes the server handle it before the program starts, so an
    // early window is not missed.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    QElapsedTimer orologio;
    orologio.start();
    p.start(programma, argomenti);
    std::optional<double> ms;
    const QDeadlineTimer scadenza(120000);
    while (!ms && !scadenza.hasExpired()) {
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        // Events Xlib has already queued no longer show on the socket, hence XPending before poll.
        // The 200 ms limit lets the loop check the deadline again while nothing arrives.
        if (XPending(d) == 0 && ::poll(&pfd, 1, 200) <= 0)
            continue;
        XEvent e;
        XNextEvent(d, &e);
        // The title is read once, at mapping: a window that gets its title later does not count.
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
    // Sorts its own copy; `v` must not be empty. For 1, 2, 3, 10 the result is (2 + 3) / 2 = 2.5.
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double percentile(std::vector<double> v, double quota) {
    std::sort(v.begin(), v.end());
    // With 15 values and quota 0.99 the rank is ceil(14.85) = 15, the largest value. Quota 0 gives
    // rank 0, raised to 1. `v` must not be empty.
    const auto rango = static_cast<size_t>(std::ceil(quota * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rango, 1, v.size()) - 1];
}

std::optional<Lettura> leggiProcesso(qint64 pid) {
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    const QByteArray stato = leggiFile(base + QStringLiteral("/status"));
    if (stato.isEmpty())
        return std::nullopt;
    Lettura l;
    // A zombie still has a status file but no VmRSS line, so its memory reads as 0.
    l.rssKiB = campo(stato, "VmRSS:");
    const QStringList fili =
        QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& filo : fili) {
        const QString t = base + QStringLiteral("/task/") + filo;
        const QByteArray s = leggiFile(t + QStringLiteral("/status"));
        if (s.isEmpty())
            continue; // it ended while we read
        Consumo& c = l.fili[filo.toLongLong()];
        c.cpuNs = leggiFile(t + QStringLiteral("/schedstat")).split(' ')[0].toLongLong();
        c.risvegli =
            campo(s, "\nvoluntary_ctxt_switches:") + campo(s, "nonvoluntary_ctxt_switches:");
    }
    return l;
}

Consumo consumoTra(const Lettura& prima, const Lettura& dopo) {
    Consumo totale;
    for (const auto& [filo, c] : dopo.fili) {
        const auto p = prima.fili.find(filo);
        // A thread going from 100 to 250 ns adds 150; one missing from `prima` starts from zero
        // and adds its whole count.
        const Consumo base = p == prima.fili.end() ? Consumo{} : p->second;
        totale.cpuNs += c.cpuNs - base.cpuNs;
        totale.risvegli += c.risvegli - base.risvegli;
    }
    return totale;
}

} // namespace zt::bench
