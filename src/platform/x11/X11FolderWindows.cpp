/*
 * Asks the open file-manager windows to close, along with every other top-level window that bears
 * the same title. One pass over the root window's children finds the client window of each and
 * marks it when its WM_CLASS matches the configured names. A second pass reads the titles and
 * collects those of the marked windows, and a third sends the close requests. The passes are
 * separate because a window met early may share its title with a folder window met later.
 */
#include "platform/x11/X11FolderWindows.h"

#include "platform/x11/ConnessioneX11.h"

#include <QSet>
#include <algorithm>
#include <vector>

#include "platform/x11/StrumentiX11.h"
#include <X11/Xutil.h>

namespace zt {

namespace {

// Titles are compared on at most 255 characters, as a 256-character buffer holds them.
constexpr int lunghezzaTitolo = 255;

// Asks for zero bytes of the property, since only its presence matters: the server reports type 0
// when the window does not have it.
bool haStatoWm(Display* d, Window w, Atom wmState) {
    Atom tipo = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dati = nullptr;
    const bool ha = XGetWindowProperty(d, w, wmState, 0, 0, False, AnyPropertyType, &tipo, &formato,
                                       &n, &resto, &dati) == Success &&
                    tipo != 0;
    // Xlib can allocate a buffer even for a read of zero length.
    if (dati)
        XFree(dati);
    return ha;
}

// Empty when the window has no children or the query fails, so callers simply loop over nothing.
std::vector<Window> figli(Display* d, Window w) {
    Window radice = 0, padre = 0;
    Window* lista = nullptr;
    unsigned n = 0;
    std::vector<Window> risultato;
    if (XQueryTree(d, w, &radice, &padre, &lista, &n) && lista)
        risultato.assign(lista, lista + n);
    if (lista)
        XFree(lista);
    return risultato;
}

// The application's window inside a window manager's frame (the one with WM_STATE), or the
// window itself when no window manager framed it.
Window finestraCliente(Display* d, Window cornice, Atom wmState) {
    std::vector<Window> daVedere{cornice};
    // Breadth-first search: the vector grows while it is walked, so it is indexed, because
    // push_back would invalidate an iterator.
    for (size_t i = 0; i < daVedere.size(); ++i) {
        if (haStatoWm(d, daVedere[i], wmState))
            return daVedere[i];
        for (Window f : figli(d, daVedere[i]))
            daVedere.push_back(f);
    }
    return cornice;
}

struct Finestra {
    Window id;
    QString titolo;
    bool fileManager;
};

} // namespace

bool classeFileManager(const QString& nome, const QStringList& classi) {
    for (const QString& c : classi) {
        const QString classe = c.trimmed();
        if (classe.isEmpty())
            continue;
        // The dot is part of the suffix: "nautilus" does not match "mynautilus". Blank entries are
        // skipped above because they would equal an empty class name.
        if (nome.compare(classe, Qt::CaseInsensitive) == 0 ||
            nome.endsWith(QLatin1Char('.') + classe, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

X11FolderWindows::X11FolderWindows(ConnessioneX11& connessione, QStringList classi)
    : m_classi(std::move(classi)), m_connessione(connessione) {}

X11FolderWindows::~X11FolderWindows() = default;

int X11FolderWindows::chiudiFinestreCartelle() {
    Display* d = m_connessione.display();
    if (!d)
        return 0;
    // Windows may vanish while we look at them: their errors are collected, not fatal.
    TrappolaErrori trappola(d);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    std::vector<Finestra> finestre;
    for (Window cornice : figli(d, DefaultRootWindow(d))) {
        const Window w = finestraCliente(d, cornice, wmState);
        XClassHint classe{nullptr, nullptr};
        bool fm = false;
        if (XGetClassHint(d, w, &classe)) {
            fm = classeFileManager(QString::fromLocal8Bit(classe.res_name), m_classi) ||
                 classeFileManager(QString::fromLocal8Bit(classe.res_class), m_classi);
            // Both strings were allocated by XGetClassHint and belong to the caller.
            XFree(classe.res_name);
            XFree(classe.res_class);
        }
        finestre.push_back({w, QString(), fm});
    }
    // Titles are read only when a folder window is open (mostly none is): each is a wait for
    // the server.
    if (std::none_of(finestre.begin(), finestre.end(),
                     [](const Finestra& f) { return f.fileManager; }))
        return 0;
    QSet<QString> titoliCartelle;
    for (Finestra& f : finestre) {
        f.titolo = titoloFinestra(d, f.id).left(lunghezzaTitolo);
        if (f.fileManager)
            titoliCartelle.insert(f.titolo);
    }
    const Atom protocolli = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom chiudi = XInternAtom(d, "WM_DELETE_WINDOW", False);
    int chiuse = 0;
    for (const Finestra& f : finestre) {
        if (!titoliCartelle.contains(f.titolo))
            continue;
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = f.id;
        ev.xclient.message_type = protocolli;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(chiudi);
        ev.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(d, f.id, False, NoEventMask, &ev);
        // Counts requests sent, not windows that have really closed.
        ++chiuse;
    }
    XFlush(d);
    return chiuse;
}

} // namespace zt
