/*
 * Opens a private X connection, watches its socket from the Qt event loop and passes arriving
 * events to an optional handler. The error trap swaps in an Xlib error handler that records
 * failures in variables shared by the whole process, so traps must not be nested: an inner one
 * would clear the outer one's results.
 */
#include "platform/x11/ConnessioneX11.h"

#include <QSocketNotifier>
#include <algorithm>
#include <vector>

#include "platform/x11/StrumentiX11.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace zt {

namespace {
int s_erroriRaccolti = 0;
std::vector<unsigned long> s_serialiFalliti;

int raccogliErrore(Display*, XErrorEvent* errore) {
    ++s_erroriRaccolti;
    s_serialiFalliti.push_back(errore->serial);
    return 0;
}
} // namespace

ConnessioneX11::ConnessioneX11(QObject* parent) : QObject(parent) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    m_notifica = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifica, &QSocketNotifier::activated, this, &ConnessioneX11::svuota);
}

ConnessioneX11::~ConnessioneX11() {
    if (!m_display)
        return;
    // The notifier goes first because it watches the descriptor that XCloseDisplay closes.
    delete m_notifica;
    XCloseDisplay(m_display);
}

unsigned long ConnessioneX11::radice() const {
    return m_display ? DefaultRootWindow(m_display) : 0;
}

QString ConnessioneX11::nomeSicuro() const {
    QString nome = m_display ? QString::fromLocal8Bit(DisplayString(m_display)) : QString();
    for (QChar& c : nome)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-')
            c = u'_';
    return nome;
}

void ConnessioneX11::svuota() {
    if (!m_display)
        return;
    XFlush(m_display);
    // An earlier round trip such as XSync may have moved events into Xlib's queue, where the
    // socket notifier cannot see them, so the loop runs until the queue is empty.
    while (XPending(m_display) > 0) {
        XEvent ev;
        XNextEvent(m_display, &ev);
        if (m_gestore)
            m_gestore(&ev);
    }
}

TrappolaErrori::TrappolaErrori(Display* d) : m_display(d) {
    // Errors of requests sent earlier reach the previous handler here and are not counted as ours.
    XSync(m_display, False);
    s_erroriRaccolti = 0;
    s_serialiFalliti.clear();
    m_precedente = XSetErrorHandler(&raccogliErrore);
}

TrappolaErrori::~TrappolaErrori() {
    // Late errors must arrive while our handler is still installed.
    XSync(m_display, False);
    XSetErrorHandler(m_precedente);
}

int TrappolaErrori::errori() {
    XSync(m_display, False);
    return s_erroriRaccolti;
}

bool TrappolaErrori::fallita(unsigned long seriale) const {
    return std::find(s_serialiFalliti.begin(), s_serialiFalliti.end(), seriale) !=
           s_serialiFalliti.end();
}

QString titoloFinestra(Display* d, Window w) {
    Atom tipo = None;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dati = nullptr;
    QString titolo;
    const Atom netWmName = XInternAtom(d, "_NET_WM_NAME", False);
    // The length counts 32-bit units, so at most 4096 bytes of title are read.
    if (XGetWindowProperty(d, w, netWmName, 0, 1024, False, XInternAtom(d, "UTF8_STRING", False),
                           &tipo, &formato, &n, &resto, &dati) == Success &&
        dati && formato == 8)
        titolo = QString::fromUtf8(reinterpret_cast<const char*>(dati), static_cast<int>(n));
    if (dati)
        XFree(dati);
    if (!titolo.isEmpty())
        return titolo;
    char* nome = nullptr;
    if (XFetchName(d, w, &nome) && nome) {
        titolo = QString::fromLocal8Bit(nome);
        XFree(nome);
    }
    return titolo;
}

void impostaTipoFinestra(Display* d, Window w, const char* tipo) {
    const Atom valore = XInternAtom(d, tipo, False);
    // Format 32 data is passed to Xlib as an array of longs, which is what an Atom is, even where
    // long has 64 bits.
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&valore), 1);
    XFlush(d);
}

} // namespace zt
