#include "platform/x11/X11DesktopLock.h"

#include "platform/x11/BarraProgrammi.h"
#include "platform/x11/BloccoTasti.h"
#include "platform/x11/ConnessioneX11.h"
#include "platform/x11/ImpostazioniServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/x11/StrumentiX11.h"

namespace zt {

namespace {

size_t indice(ProprietaLock p) {
    return static_cast<size_t>(p);
}

bool piattaformaX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

constexpr int intervalloCimaMs = 200;

} // namespace

QString X11DesktopLock::percorsoStatoPredefinito() {
    const QString cartella =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/zentorival");
    return cartella + QStringLiteral("/blocco-desktop.stato");
}

X11DesktopLock::X11DesktopLock(ConnessioneX11& connessione, QString fileStato, QObject* parent)
    : QObject(parent), m_connessione(connessione) {
    Display* d = m_connessione.display();
    if (!d) {
        std::fprintf(stderr,
                     "Blocco del desktop non disponibile: nessun display X raggiungibile\n");
    } else {
        // One file per display: two servers of one user keep their own way back.
        const QFileInfo info(fileStato);
        fileStato = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
                    m_connessione.nomeSicuro() +
                    (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    }
    m_tasti = std::make_unique<BloccoTasti>(d);
    m_server = std::make_unique<ImpostazioniServer>(d, fileStato);
    m_server->ripristinaDopoArresto();
    if (d && piattaformaX11()) {
        // Without a window manager nothing keeps the bar above the programs' windows: we watch
        // the windows that appear or move and put the bar back over them.
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        m_connessione.impostaGestoreEventi([this](void* e) { eventoX(e); });
    }
    m_riprovaPuntatore.setInterval(200);
    connect(&m_riprovaPuntatore, &QTimer::timeout, this, &X11DesktopLock::aggiornaPulsanteDestro);
    m_attesaCima.setSingleShot(true);
    connect(&m_attesaCima, &QTimer::timeout, this, &X11DesktopLock::tieniBarraInCima);
    aggiornaBarra(); // noTaskbar starts false: the bar is on screen from the start
}

X11DesktopLock::~X11DesktopLock() {
    rilascia();
    m_connessione.impostaGestoreEventi({});
}

bool X11DesktopLock::collegato() const {
    return m_connessione.aperta();
}

QWidget* X11DesktopLock::barra() const {
    return m_barra;
}

QToolButton* X11DesktopLock::pulsanteProgrammi() const {
    return m_barra ? m_barra->pulsante() : nullptr;
}

void X11DesktopLock::imposta(ProprietaLock p, bool valore) {
    m_valori[indice(p)] = valore;
    if (!m_rilasciato)
        applica(p, valore);
}

void X11DesktopLock::impostaInsieme(std::span<const std::pair<ProprietaLock, bool>> valori) {
    std::vector<ProprietaLock> tasti;
    for (const auto& [p, v] : valori) {
        if (v && !m_rilasciato && BloccoTasti::gestisce(p)) {
            m_valori[indice(p)] = true;
            tasti.push_back(p);
        } else {
            imposta(p, v);
        }
    }
    annotaNonBloccati(m_tasti->blocca(tasti));
}

bool X11DesktopLock::valore(ProprietaLock p) const {
    return m_valori[indice(p)];
}

void X11DesktopLock::applica(ProprietaLock p, bool valore) {
    if (BloccoTasti::gestisce(p)) {
        if (!valore) {
            m_tasti->sblocca(p);
            return;
        }
        annotaNonBloccati(m_tasti->blocca({p}));
        return;
    }
    switch (p) {
    case ProprietaLock::noRButton:
        aggiornaPulsanteDestro();
        break;
    case ProprietaLock::noAccessibilityShortcuts:
        if (valore)
            m_server->disabilitaScorciatoieAccessibilita();
        else
            m_server->ripristinaScorciatoieAccessibilita();
        break;
    case ProprietaLock::noDesktop:
        aggiornaSfondo();
        break;
    case ProprietaLock::noTaskbar:
    case ProprietaLock::ReplaceStartmenu:
        aggiornaBarra();
        break;
    default:
        // asFrontApp and noCtrlAltDel are only ever set false, which changes nothing; our bar
        // has no links, notification area or start button of its own, so noTaskLinks,
        // noTaskTray and noStartbutton hold by construction.
        break;
    }
}

void X11DesktopLock::annotaNonBloccati(const QStringList& tasti) {
    for (const QString& tasto : tasti) {
        if (m_nonBloccati.contains(tasto))
            continue;
        m_nonBloccati << tasto;
        std::fprintf(stderr, "Blocco del desktop: %s è già riservato da un altro programma\n",
                     qPrintable(tasto));
    }
}

void X11DesktopLock::aggiornaPulsanteDestro() {
    const bool fatto = valore(ProprietaLock::noRButton) && !m_rilasciato
                           ? m_server->disabilitaPulsanteDestro()
                           : m_server->ripristinaPulsanteDestro();
    if (fatto)
        m_riprovaPuntatore.stop();
    else
        m_riprovaPuntatore.start();
}

void X11DesktopLock::aggiornaSfondo() {
    const bool mostra = valore(ProprietaLock::noDesktop) && !m_rilasciato;
    if (!mostra) {
        if (m_sfondo)
            m_sfondo->hide();
        return;
    }
    if (!m_sfondo) {
        // A window the toolkit never paints: the X server fills it with its background colour,
        // so the program keeps no full-screen image of it in memory.
        m_sfondo = new QWindow;
        m_sfondo->setObjectName(QStringLiteral("sfondoDesktop"));
        m_sfondo->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                           Qt::WindowDoesNotAcceptFocus);
        m_sfondo->setTitle(QStringLiteral("Zentorival Explorer"));
        if (piattaformaX11() && collegato()) {
            Display* d = m_connessione.display();
            const Window w = m_sfondo->winId();
            impostaTipoFinestra(d, w, "_NET_WM_WINDOW_TYPE_DESKTOP");
            XColor colore{};
            colore.red = 0x1d * 257;
            colore.green = 0x3a * 257;
            colore.blue = 0x5c * 257;
            if (XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &colore))
                XSetWindowBackground(d, w, colore.pixel);
            // Before the toolkit's map request, which goes out on a connection of its own.
            XFlush(d);
        }
    }
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        m_sfondo->setGeometry(schermo->virtualGeometry());
    m_sfondo->show();
    m_sfondo->lower();
    // The toolkit's own lowering may be dropped when no window manager runs: our connection
    // puts the backdrop at the bottom once the toolkit's map request has gone out.
    if (piattaformaX11() && collegato()) {
        Display* d = m_connessione.display();
        XLowerWindow(d, m_sfondo->winId());
        XSync(d, False);
    }
}

void X11DesktopLock::aggiornaBarra() {
    const bool mostra = !valore(ProprietaLock::noTaskbar) && !m_rilasciato;
    if (!mostra && !m_barra)
        return;
    if (!m_barra) {
        m_barra = new BarraProgrammi;
        m_barra->setAttribute(Qt::WA_DeleteOnClose);
        m_barra->impostaMenu(m_startMenu);
        if (piattaformaX11() && collegato())
            impostaTipoFinestra(m_connessione.display(), m_barra->winId(),
                                "_NET_WM_WINDOW_TYPE_DOCK");
    }
    const bool pulsante = valore(ProprietaLock::ReplaceStartmenu) && !m_rilasciato;
    if (pulsante && !m_barra->pulsante())
        m_barra->creaPulsante(m_startbutton);
    else if (!pulsante)
        m_barra->rimuoviPulsante();
    m_barra->posiziona();
    // Not raised on every change: the logged-in strip may lie over the bar's right end.
    m_barra->setVisible(mostra);
}

void X11DesktopLock::eventoX(void* evento) {
    const XEvent& ev = *static_cast<XEvent*>(evento);
    Window finestra = 0;
    if (ev.type == MapNotify && !ev.xmap.override_redirect)
        finestra = ev.xmap.window;
    else if (ev.type == ConfigureNotify && !ev.xconfigure.override_redirect)
        finestra = ev.xconfigure.window;
    if (finestra == 0 || m_rilasciato)
        return;
    // Our own windows move when we restack them: only another program's window counts.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == finestra)
            return;
    if (m_sfondo && m_sfondo->handle() && m_sfondo->winId() == finestra)
        return;
    if (ev.type == MapNotify)
        emit finestraAltruiMostrata();
    if (m_barra && m_barra->isVisible())
        chiediBarraInCima();
}

void X11DesktopLock::chiediBarraInCima() {
    if (m_attesaCima.isActive())
        return; // one raise is already due: it sees this change too
    const qint64 trascorsi =
        m_ultimaCima.isValid() ? m_ultimaCima.elapsed() : qint64{intervalloCimaMs};
    if (trascorsi >= intervalloCimaMs)
        tieniBarraInCima();
    else
        m_attesaCima.start(static_cast<int>(intervalloCimaMs - trascorsi));
}

// The bar goes over every other program's window, and the program's own windows (the
// always-on-top login window or clock strip, its dialogs) over the bar, in their order. Nothing
// is restacked when no other program's window is shown above the bar.
void X11DesktopLock::tieniBarraInCima() {
    if (m_rilasciato || !m_barra || !m_barra->isVisible())
        return;
    Display* d = m_connessione.display();
    const Window barra = m_barra->internalWinId();
    QSet<Window> nostre;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != m_barra && w->isVisible() && w->internalWinId() != 0)
            nostre.insert(w->internalWinId());
    TrappolaErrori trappola(d);
    Window radice = 0, padre = 0, *figli = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &radice, &padre, &figli, &n))
        return;
    std::vector<Window> ordine(figli, figli + n); // bottom first
    if (figli)
        XFree(figli);
    const auto posBarra = std::find(ordine.begin(), ordine.end(), barra);
    bool coperta = posBarra == ordine.end();
    for (auto it = posBarra; !coperta && ++it != ordine.end();) {
        if (nostre.contains(*it))
            continue;
        XWindowAttributes a{};
        coperta = XGetWindowAttributes(d, *it, &a) && a.map_state == IsViewable &&
                  !a.override_redirect; // menus and tooltips pass over everything
    }
    if (!coperta)
        return;
    m_ultimaCima.start();
    XRaiseWindow(d, barra);
    for (const Window w : ordine) // their order is kept
        if (nostre.contains(w))
            XRaiseWindow(d, w);
    XFlush(d);
}

void X11DesktopLock::impostaStartbutton(QObject* pulsante) {
    m_startbutton = qobject_cast<QAbstractButton*>(pulsante);
}

void X11DesktopLock::impostaStartMenu(QObject* menu) {
    m_startMenu = qobject_cast<QMenu*>(menu);
    if (m_barra)
        m_barra->impostaMenu(m_startMenu);
}

void X11DesktopLock::rilascia() {
    if (m_rilasciato)
        return;
    m_rilasciato = true;
    m_riprovaPuntatore.stop();
    m_attesaCima.stop();
    m_tasti->sbloccaTutto();
    // A button held at this very moment would keep the mapping: the destructor of
    // ImpostazioniServer tries again, and the next start restores it from the state file.
    m_server->ripristinaPulsanteDestro();
    m_server->ripristinaScorciatoieAccessibilita();
    delete m_sfondo;
    delete m_barra;
    m_connessione.svuota();
}

} // namespace zt
