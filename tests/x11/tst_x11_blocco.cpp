// The desktop lock on a real X server: keys and clicks sent with xdotool to a victim client.
#include "platform/x11/ConnessioneX11.h"
#include "platform/x11/ImpostazioniServer.h"
#include "platform/x11/X11DesktopLock.h"
#include "support/Supporto.h"
#include "x11/ServerX.h"
#include "x11/Vittima.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <ctime>
#include <memory>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace zt;
using zt::test::Vittima;

namespace {

// The values the main window gives at creation, in its order.
void impostaComeAllaCreazione(X11DesktopLock& blocco) {
    // Every test starts from this set, so the expectations hang on it: noTaskbar is false, which
    // leaves the bar visible, and ReplaceStartmenu is false, which leaves the bar without its
    // button until a test plays the login. A test that needs another value changes it afterwards
    // with imposta().
    const std::pair<ProprietaLock, bool> valori[] = {
        {ProprietaLock::asFrontApp, false},
        {ProprietaLock::noCtrlAltDel, false},
        {ProprietaLock::noAltTab, true},
        {ProprietaLock::noAltEsc, true},
        {ProprietaLock::noAltF4, true},
        {ProprietaLock::noCtrlEsc, true},
        {ProprietaLock::noWinkeys, true},
        {ProprietaLock::noAppkey, true},
        {ProprietaLock::noRButton, true},
        {ProprietaLock::noTaskbar, false},
        {ProprietaLock::noTaskLinks, true},
        {ProprietaLock::noTaskTray, true},
        {ProprietaLock::noStartbutton, true},
        {ProprietaLock::noAltReturn, true},
        {ProprietaLock::noAccessibilityShortcuts, true},
        {ProprietaLock::noDesktop, true},
        {ProprietaLock::ReplaceStartmenu, false}};
    blocco.impostaInsieme(valori);
}

// A connection of the test's own, to look at and change the server's settings.
struct Osservatore {
    // XOpenDisplay(nullptr) takes the display from DISPLAY, so the object must be built once that
    // variable names the test's server. Being a separate X client it sees what the server really
    // holds, and it can play a rival client, since key grabs belong to a connection.
    Display* d = XOpenDisplay(nullptr);
    ~Osservatore() { XCloseDisplay(d); }
    std::vector<unsigned char> mappa() const {
        // The server counts buttons in one byte, so 256 entries hold any mapping. Entry i is the
        // logical number given by physical button i + 1, and 0 means that the button is off: {3,
        // 2, 1} makes physical button 1 act as the right one.
        unsigned char m[256];
        const int n = XGetPointerMapping(d, m, 256);
        return {m, m + n};
    }
    // The vector must have exactly as many entries as the server has buttons, which is why callers
    // start from mappa(). XSync makes the change take effect before another connection, such as
    // the lock's, looks at the mapping.
    void impostaMappa(std::vector<unsigned char> m) const {
        XSetPointerMapping(d, m.data(), static_cast<int>(m.size()));
        XSync(d, False);
    }
    // The colour the screen shows at (x, y), as 0xRRGGBB on the 24-bit test screen.
    unsigned long pixel(int x, int y) const {
        // Reading the root window also returns what the windows over it show at that point. A null
        // image gives 0, which is black and so cannot pass for the backdrop's blue.
        XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xffffff : 0;
        if (img)
            XDestroyImage(img);
        return p;
    }
    bool scorciatoieAccessibilita() const {
        // With no parts requested XkbGetMap only allocates the description; XkbGetControls then
        // fills the `ctrls` read below. The flag has to be copied out before XkbFreeKeyboard,
        // which frees the whole description.
        XkbDescPtr desc = XkbGetMap(d, 0, XkbUseCoreKbd);
        XkbGetControls(d, XkbAllControlsMask, desc);
        const bool attive = desc->ctrls->enabled_ctrls & XkbAccessXKeysMask;
        XkbFreeKeyboard(desc, 0, True);
        return attive;
    }
    void impostaScorciatoie(bool attive) const {
        // The first mask names the controls to change and the second gives their new state, so the
        // other keyboard controls keep their values in both directions.
        XkbChangeEnabledControls(d, XkbUseCoreKbd, XkbAccessXKeysMask,
                                 attive ? XkbAccessXKeysMask : 0u);
        XSync(d, False);
    }
    QString tipoFinestra(Window w) const {
        Atom tipo = 0;
        int formato = 0;
        unsigned long n = 0, resto = 0;
        unsigned char* dati = nullptr;
        QString nome;
        // Asks for one item only, so a window with a list of types is judged by its first. A
        // missing property still gives Success but with n == 0, and the function then returns an
        // empty string. Xlib hands 32-bit items over as longs, the size of an Atom, so the cast
        // holds on 64-bit systems too.
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                               XA_ATOM, &tipo, &formato, &n, &resto, &dati) == Success &&
            n == 1) {
            char* testo = XGetAtomName(d, *reinterpret_cast<Atom*>(dati));
            nome = QString::fromLatin1(testo);
            XFree(testo);
        }
        if (dati)
            XFree(dati);
        return nome;
    }
    // Mapped children of the root window, bottom first.
    std::vector<Window> finestreVisibili() const {
        Window radice = 0, padre = 0, *figli = nullptr;
        unsigned n = 0;
        // XQueryTree lists the children in stacking order from the bottom, which is what lets the
        // tests take front() as the lowest window and back() as the topmost. Comparing entries
        // with winId() works while top-level windows sit directly under the root; a window manager
        // that puts them in frames would break it.
        XQueryTree(d, DefaultRootWindow(d), &radice, &padre, &figli, &n);
        std::vector<Window> visibili;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            // Unmapped windows stay in the tree and would shift the positions the tests count from
            // either end, so only viewable ones are kept.
            if (XGetWindowAttributes(d, figli[i], &a) && a.map_state == IsViewable)
                visibili.push_back(figli[i]);
        }
        XFree(figli);
        return visibili;
    }
};

std::vector<unsigned char> mappaStandard(int n) {
    // Gives each button its own number: n = 3 gives {1, 2, 3}. The caller passes the server's
    // button count, because a mapping of another length is refused.
    std::vector<unsigned char> m;
    for (int i = 1; i <= n; ++i)
        m.push_back(static_cast<unsigned char>(i));
    return m;
}

} // namespace

// All the tests share one X server, whose pointer mapping, keyboard controls and lock keys outlive
// each test. The lock, the victim and the state folder are made anew for each row, while the
// observer's connection stays open for the whole run and serves to reset and inspect the server.
class TestBloccoDesktop : public QObject {
    Q_OBJECT
public:
    explicit TestBloccoDesktop(QString display) : m_display(std::move(display)) {}

private:
    std::unique_ptr<X11DesktopLock> nuovoBlocco() {
        // The constructor gets the state file's path first, because it is there that settings left
        // by an earlier run are put back; the values are applied after that. Tests keep the result
        // in a local variable, so the lock is gone before init() replaces the connection it was
        // given.
        auto b = std::make_unique<X11DesktopLock>(
            *m_x11, m_stato->filePath(QStringLiteral("blocco.stato")));
        impostaComeAllaCreazione(*b);
        return b;
    }
    QStringList fileStato() const {
        // Searches by suffix, so the tests do not depend on the exact name the lock gives its
        // file. An empty list means that nothing is left to restore.
        return QDir(m_stato->path()).entryList({QStringLiteral("*.stato")}, QDir::Files);
    }

    QString m_display;
    std::unique_ptr<QTemporaryDir> m_stato;
    std::unique_ptr<ConnessioneX11> m_x11; // the program's connection, shared by its services
    Osservatore m_osservatore;

private slots:
    void init() {
        // Qt Test calls this before every row, so no state file passes from one to the next. The
        // mapping and the shortcuts are reset by hand because a row that failed halfway may have
        // left them changed on the shared server.
        m_stato = std::make_unique<QTemporaryDir>();
        m_x11 = std::make_unique<ConnessioneX11>();
        m_osservatore.impostaMappa(mappaStandard(static_cast<int>(m_osservatore.mappa().size())));
        m_osservatore.impostaScorciatoie(true);
    }

    void tastiDiSistemaNonArrivano_data() {
        QTest::addColumn<QString>("combinazione");
        QTest::addColumn<QStringList>("vietati");
        // Lock keys count as modifiers in X, and a key grab matches only the exact modifier state:
        // a grab of Alt+Tab alone misses Alt+Tab with Num Lock on. The rows that fill this column
        // check that the lock covers those states too.
        QTest::addColumn<QStringList>("blocchiAccesi");
        const QStringList nessuno;
        const QStringList num{QStringLiteral("Num_Lock")};
        const QStringList maiusc{QStringLiteral("Caps_Lock")};
        QTest::newRow("Alt+Tab") << "alt+Tab" << QStringList{"Tab"} << nessuno;
        QTest::newRow("Alt+Maiusc+Tab") << "alt+shift+Tab" << QStringList{"Tab"} << nessuno;
        QTest::newRow("Alt+Esc") << "alt+Escape" << QStringList{"Escape"} << nessuno;
        QTest::newRow("Alt+F4") << "alt+F4" << QStringList{"F4"} << nessuno;
        QTest::newRow("Ctrl+Esc") << "ctrl+Escape" << QStringList{"Escape"} << nessuno;
        QTest::newRow("Super sinistro") << "Super_L" << QStringList{"Super_L"} << nessuno;
        QTest::newRow("Super destro") << "Super_R" << QStringList{"Super_R"} << nessuno;
        // Both keys are forbidden here: neither the Super press nor the letter typed with it may
        // reach the window.
        QTest::newRow("Super+E") << "super+e" << QStringList{"Super_L", "e"} << nessuno;
        QTest::newRow("tasto Menu") << "Menu" << QStringList{"Menu"} << nessuno;
        QTest::newRow("Alt+Invio") << "alt+Return" << QStringList{"Return"} << nessuno;
        QTest::newRow("Alt+Tab con BlocNum") << "alt+Tab" << QStringList{"Tab"} << num;
        QTest::newRow("Alt+F4 con BlocMaiusc") << "alt+F4" << QStringList{"F4"} << maiusc;
        QTest::newRow("Ctrl+Esc con BlocNum e BlocMaiusc")
            << "ctrl+Escape" << QStringList{"Escape"} << (num + maiusc);
        QTest::newRow("Menu con BlocNum") << "Menu" << QStringList{"Menu"} << num;
    }
    void tastiDiSistemaNonArrivano() {
        QFETCH(QString, combinazione);
        QFETCH(QStringList, vietati);
        QFETCH(QStringList, blocchiAccesi);
        auto blocco = nuovoBlocco();
        QVERIFY(blocco->collegato());
        // A combination refused by the server would show up here, with its cause, rather than as a
        // stray key in the log further down.
        QVERIFY(blocco->tastiNonBloccati().isEmpty());
        Vittima vittima(m_display, QStringLiteral("Vittima"));
        QVERIFY(vittima.pronta());
        // Sent through tasti(), which returns after its marker key has arrived, so the lock keys
        // are already on when the combination follows.
        if (!blocchiAccesi.isEmpty())
            vittima.tasti(blocchiAccesi);
        const QStringList ricevuti = vittima.tasti({combinazione});
        // This comes before the checks on purpose: a failed QVERIFY2 leaves the function at once,
        // and init() does not reset Num Lock or Caps Lock.
        if (!blocchiAccesi.isEmpty())
            vittima.tasti(blocchiAccesi); // switched off again for the next rows
        // The checks below look for keys that are absent, and a window that received nothing would
        // pass them all. The marker must therefore have arrived.
        QVERIFY2(!ricevuti.contains(QStringLiteral("segnale non ricevuto")), "vittima muta");
        for (const QString& t : vietati)
            QVERIFY2(!ricevuti.contains(QStringLiteral("tasto ") + t),
                     qPrintable(ricevuti.join(QStringLiteral(", "))));
    }

    void tastiOrdinariArrivano_data() {
        // The counterpart of the forbidden rows: Tab, Esc and F4 are blocked only together with
        // their modifier, so pressed alone they must get through, as must Alt and Ctrl with
        // ordinary letters. The modifier's own press is logged as a separate line.
        QTest::addColumn<QStringList>("combinazioni");
        QTest::addColumn<QStringList>("attesi");
        QTest::newRow("testo") << QStringList{"c", "i", "a", "o"}
                               << QStringList{"tasto c", "tasto i", "tasto a", "tasto o"};
        QTest::newRow("Tab da solo") << QStringList{"Tab"} << QStringList{"tasto Tab"};
        QTest::newRow("Esc da solo") << QStringList{"Escape"} << QStringList{"tasto Escape"};
        QTest::newRow("F4 da solo") << QStringList{"F4"} << QStringList{"tasto F4"};
        QTest::newRow("Alt+X") << QStringList{"alt+x"} << QStringList{"tasto Alt_L", "tasto x"};
        QTest::newRow("Ctrl+A") << QStringList{"ctrl+a"}
                                << QStringList{"tasto Control_L", "tasto a"};
    }
    void tastiOrdinariArrivano() {
        QFETCH(QStringList, combinazioni);
        QFETCH(QStringList, attesi);
        auto blocco = nuovoBlocco();
        Vittima vittima(m_display, QStringLiteral("Vittima"));
        QVERIFY(vittima.pronta());
        // The marker "x" is taken out of the result: count it back for the Alt+X row.
        QStringList ricevuti = vittima.tasti(combinazioni);
        if (combinazioni.contains(QStringLiteral("alt+x")))
            ricevuti << QStringLiteral("tasto x");
        // Looks for each expected line without asking for an exact list, so other lines in the log
        // do no harm.
        for (const QString& a : attesi)
            QVERIFY2(ricevuti.contains(a), qPrintable(ricevuti.join(QStringLiteral(", "))));
    }

    void sbloccoRestituisceITasti_data() {
        // rilascia() and the destructor must each give the keys back, so that a program that ends
        // without an explicit release does not leave the desktop locked.
        QTest::addColumn<bool>("conDistruttore");
        QTest::newRow("rilascia") << false;
        QTest::newRow("fine del programma") << true;
    }
    void sbloccoRestituisceITasti() {
        QFETCH(bool, conDistruttore);
        auto blocco = nuovoBlocco();
        Vittima vittima(m_display, QStringLiteral("Vittima"));
        QVERIFY(vittima.pronta());
        // Shows that the lock was working before it is released; otherwise the checks at the end
        // would pass even if it had never taken a key.
        QVERIFY(!vittima.tasti({"alt+F4"}).contains(QStringLiteral("tasto F4")));
        if (conDistruttore)
            blocco.reset();
        else
            blocco->rilascia();
        const QStringList ricevuti = vittima.tasti({"alt+F4", "Super_L", "Menu", "alt+Tab"});
        for (const char* t : {"tasto F4", "tasto Super_L", "tasto Menu", "tasto Tab"})
            QVERIFY2(ricevuti.contains(QLatin1String(t)),
                     qPrintable(ricevuti.join(QStringLiteral(", "))));
    }

    void unaProprietaFalsaLiberaISuoiTasti() {
        auto blocco = nuovoBlocco();
        Vittima vittima(m_display, QStringLiteral("Vittima"));
        QVERIFY(vittima.pronta());
        // Each property governs its own keys: switching this one off must free Alt+F4 and leave
        // Alt+Tab blocked, and switching it on again must take Alt+F4 back.
        blocco->imposta(ProprietaLock::noAltF4, false);
        const QStringList ricevuti = vittima.tasti({"alt+F4", "alt+Tab"});
        QVERIFY(ricevuti.contains(QStringLiteral("tasto F4")));
        QVERIFY(!ricevuti.contains(QStringLiteral("tasto Tab")));
        blocco->imposta(ProprietaLock::noAltF4, true);
        QVERIFY(!vittima.tasti({"alt+F4"}).contains(QStringLiteral("tasto F4")));
    }

    void tastoGiaPresoDaAltri() {
        // Another client (a window manager, say) holds Alt+F4: X gives it to one client only.
        const int f4 = XKeysymToKeycode(m_osservatore.d, XK_F4);
        // Takes only the plain combination, without Num Lock or Caps Lock. The lock is still
        // expected to report it, as a single "Alt+F4".
        XGrabKey(m_osservatore.d, f4, Mod1Mask, DefaultRootWindow(m_osservatore.d), False,
                 GrabModeAsync, GrabModeAsync);
        // The server keeps no order between requests from different connections. Without this wait
        // the lock could ask first and get the key.
        XSync(m_osservatore.d, False);
        auto blocco = nuovoBlocco();
        // Let go only after the lock has tried and failed, and before the first check, so that a
        // failure cannot leave the key taken for later tests. The list compared below thus tells
        // what happened at creation, not who holds the key now.
        XUngrabKey(m_osservatore.d, f4, Mod1Mask, DefaultRootWindow(m_osservatore.d));
        XSync(m_osservatore.d, False);
        QCOMPARE(blocco->tastiNonBloccati(), QStringList{QStringLiteral("Alt+F4")});
        Vittima vittima(m_display, QStringLiteral("Vittima"));
        QVERIFY(vittima.pronta());
        QVERIFY(!vittima.tasti({"alt+Tab"}).contains(QStringLiteral("tasto Tab")));
    }

    void pulsanteDestro_data() {
        QTest::addColumn<bool>("mancino");
        QTest::addColumn<QString>("fisicoDestro");
        QTest::addColumn<QString>("fisicoSinistro");
        QTest::newRow("mouse destrorso") << false << "3"
                                         << "1";
        // A left-handed mapping: the physical left button gives the right-button press.
        QTest::newRow("mouse mancino") << true << "1"
                                       << "3";
    }
    void pulsanteDestro() {
        QFETCH(bool, mancino);
        QFETCH(QString, fisicoDestro);
        QFETCH(QString, fisicoSinistro);
        // With three buttons the left-handed row turns {1, 2, 3} into {3, 2, 1}. It is set before
        // the lock is created, so this is the mapping the lock finds and has to give back.
        auto originale = m_osservatore.mappa();
        if (mancino)
            std::swap(originale[0], originale[2]);
        m_osservatore.impostaMappa(originale);
        auto blocco = nuovoBlocco();
        Vittima vittima(m_display, QStringLiteral("Vittima"));
        QVERIFY(vittima.pronta());
        const QString destro = QStringLiteral("pulsante 3");
        const QString sinistro = QStringLiteral("pulsante 1");

        // xdotool presses physical buttons and the server translates them, so the log holds
        // logical numbers: in the left-handed row physical 1 would appear as "pulsante 3". The
        // marker is button 2, which the lock must therefore leave working.
        QStringList ricevuti = vittima.clic({fisicoDestro, fisicoSinistro});
        QVERIFY2(!ricevuti.contains(destro), qPrintable(ricevuti.join(", ")));
        QVERIFY(ricevuti.contains(sinistro));
        QCOMPARE(fileStato().size(), 1);

        blocco->imposta(ProprietaLock::noRButton, false); // a user allowed the right button
        QVERIFY(vittima.clic({fisicoDestro}).contains(destro));
        // Compared with the mapping found at the start, not with the standard one: in the
        // left-handed row going back to {1, 2, 3} would be wrong.
        QCOMPARE(m_osservatore.mappa(), originale);

        blocco->imposta(ProprietaLock::noRButton, true);
        QVERIFY(!vittima.clic({fisicoDestro}).contains(destro));

        blocco->rilascia();
        QVERIFY(vittima.clic({fisicoDestro}).contains(destro));
        QCOMPARE(m_osservatore.mappa(), originale);
        // The file exists only while there is something to restore. Left behind after a regular
        // release, it would make the next start treat this run as interrupted.
        QVERIFY(fileStato().isEmpty());
    }

    void ripristinoDopoArresto_data() {
        QTest::addColumn<bool>("mappaComeLasciata");
        QTest::addColumn<bool>("ripristinata");
        QTest::newRow("mappa lasciata spenta") << true << true;
        // Someone changed the mapping since: it is theirs now and stays.
        QTest::newRow("mappa cambiata da altri") << false << false;
    }
    void ripristinoDopoArresto() {
        QFETCH(bool, mappaComeLasciata);
        QFETCH(bool, ripristinata);
        const auto originale = m_osservatore.mappa();
        {
            auto blocco = nuovoBlocco(); // right button off, shortcuts off, file written
            const QStringList file = fileStato();
            QCOMPARE(file.size(), 1);
            // Read while the lock is active, because rilascia() below removes the file.
            const QByteArray contenuto = [&] {
                QFile f(m_stato->filePath(file.first()));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            // What a crash leaves: the server still changed, the file still there.
            blocco->rilascia();
            // No process is really killed: the lock is released properly, then the changed
            // settings and the file are put back by hand. The lock's destructor runs after that,
            // at the end of the block, and the setup relies on it doing nothing more once
            // rilascia() has been called.
            m_osservatore.impostaMappa(senzaPulsanteDestro(originale));
            m_osservatore.impostaScorciatoie(false);
            zt::test::scriviFile(m_stato->filePath(file.first()), contenuto);
        }
        // The swap gives a mapping that equals neither the original nor the one the lock left, so
        // the comparison below can tell a kept mapping from a restored or untouched one.
        auto altra = senzaPulsanteDestro(originale);
        std::swap(altra[0], altra[1]);
        if (!mappaComeLasciata)
            m_osservatore.impostaMappa(altra);
        // Built directly, not with nuovoBlocco(): the restoring is the constructor's work, and
        // applying the usual values would switch the right button and the shortcuts off again
        // before they could be checked.
        X11DesktopLock blocco(*m_x11, m_stato->filePath(QStringLiteral("blocco.stato")));
        QCOMPARE(m_osservatore.mappa(), ripristinata ? originale : altra);
        // The shortcuts come back and the file goes in both rows; a mapping changed by others
        // holds back only the mapping.
        QVERIFY(m_osservatore.scorciatoieAccessibilita());
        QVERIFY(fileStato().isEmpty());
    }

    void scorciatoieAccessibilita() {
        m_osservatore.impostaScorciatoie(true);
        auto blocco = nuovoBlocco();
        QVERIFY(!m_osservatore.scorciatoieAccessibilita());
        blocco->rilascia();
        QVERIFY(m_osservatore.scorciatoieAccessibilita());
    }

    void sfondoSottoOgniFinestra() {
        // Opened before the lock because a new window normally appears on top: the backdrop,
        // created later, has to be put beneath this one.
        Vittima prima(m_display, QStringLiteral("Aperta prima del blocco"));
        QVERIFY(prima.pronta());
        auto blocco = nuovoBlocco();
        QVERIFY(blocco->sfondo());
        // Stacking changes reach the server with some delay, so the condition is tried again until
        // it holds. The check for an empty list comes first because front() needs at least one
        // element.
        QTRY_VERIFY_WITH_TIMEOUT(!m_osservatore.finestreVisibili().empty() &&
                                     m_osservatore.finestreVisibili().front() ==
                                         blocco->sfondo()->winId(),
                                 60000);
        const QRect schermo = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(blocco->sfondo()->geometry(), schermo);
        // The server paints the backdrop itself, in the shop's blue, away from any window.
        QTRY_COMPARE(m_osservatore.pixel(schermo.right() - 2, 2), 0x1d3a5cUL);
        // What a window manager goes by: the backdrop is a desktop, the bar a dock.
        QCOMPARE(m_osservatore.tipoFinestra(blocco->sfondo()->winId()),
                 QStringLiteral("_NET_WM_WINDOW_TYPE_DESKTOP"));
        QCOMPARE(m_osservatore.tipoFinestra(blocco->barra()->winId()),
                 QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK"));
        // The property only hides the backdrop and the object stays, whereas after rilascia()
        // sfondo() gives null. It is shown again first so that the release acts on a visible one.
        blocco->imposta(ProprietaLock::noDesktop, false);
        QVERIFY(!blocco->sfondo()->isVisible());
        blocco->imposta(ProprietaLock::noDesktop, true);
        blocco->rilascia();
        QVERIFY(!blocco->sfondo());
    }

    void barraEPulsanteProgrammi() {
        QWidget finestra;
        finestra.setWindowTitle(QStringLiteral("Autenticazione"));
        finestra.setGeometry(300, 200, 299, 181);
        // A hidden model, never clicked itself: the button the lock builds on its bar must take
        // its text, font and size, which are compared below.
        auto* sbStart = new QToolButton(&finestra);
        sbStart->setText(QStringLiteral("Programmi"));
        sbStart->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        sbStart->resize(99, 25);
        sbStart->hide();
        QMenu menu(&finestra);
        for (const char* voce : {"Calcolatrice", "Editor di testo", "Lettore multimediale"})
            menu.addAction(QString::fromLatin1(voce));
        finestra.show();

        // Declared after the window, the menu and the model button, so it is destroyed before them
        // and never outlives the objects handed to it in the next two lines.
        auto blocco = nuovoBlocco();
        blocco->impostaStartMenu(&menu);
        blocco->impostaStartbutton(sbStart);
        QWidget* barra = blocco->barra();
        QVERIFY(barra && barra->isVisible());
        const QRect schermo = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(barra->geometry().bottom(), schermo.bottom());
        QCOMPARE(barra->width(), schermo.width());
        QVERIFY(!blocco->pulsanteProgrammi()); // logged out: no button

        for (int accesso = 1; accesso <= 2; ++accesso) {             // a second login rebuilds it
            blocco->imposta(ProprietaLock::ReplaceStartmenu, false); // the login attempt
            blocco->imposta(ProprietaLock::ReplaceStartmenu, true);  // the login
            QToolButton* pulsante = blocco->pulsanteProgrammi();
            QVERIFY(pulsante);
            QTRY_VERIFY_WITH_TIMEOUT(pulsante->isVisible(), 60000);
            QCOMPARE(pulsante->text(), QStringLiteral("Programmi"));
            QCOMPARE(pulsante->font().family(), sbStart->font().family());
            QCOMPARE(pulsante->font().pointSize(), 10);
            QCOMPARE(pulsante->size(), QSize(99, 25));
            QVERIFY(barra->geometry().contains(pulsante->mapToGlobal(QPoint(0, 0))));

            // The click goes through the X server at screen coordinates, so it also proves that no
            // other window covers the button, which a click simulated inside Qt would not.
            const QPoint centro = pulsante->mapToGlobal(pulsante->rect().center());
            QVERIFY(test::xdotool(m_display, {"mousemove", QString::number(centro.x()),
                                              QString::number(centro.y()), "click", "1"}));
            QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), 60000);
            const QRect r(pulsante->mapToGlobal(QPoint(0, 0)), pulsante->size());
            QCOMPARE(menu.geometry().left(), r.left());
            QVERIFY2(menu.geometry().bottom() < r.top(), "il menu si apre sopra il pulsante");
            // An open menu is a top-level window of its own and would be the last in the list,
            // hiding the order checked next.
            menu.hide();
            // The click brought the program's window to the front.
            QTRY_VERIFY_WITH_TIMEOUT(m_osservatore.finestreVisibili().back() == finestra.winId(),
                                     60000);

            blocco->imposta(ProprietaLock::noStartbutton, true);
            blocco->imposta(ProprietaLock::ReplaceStartmenu, false); // the logout
            QVERIFY(!blocco->pulsanteProgrammi());
            // pulsanteProgrammi() is null at once, but the widget may go only when the event loop
            // runs, hence the wait. A leftover would otherwise sit on the bar beside the next
            // login's button.
            QTRY_VERIFY_WITH_TIMEOUT(barra->findChildren<QToolButton*>().isEmpty(), 60000);
        }
        // Another program's window opens: the bar goes over it, the program's window over both.
        Vittima altra(m_display, QStringLiteral("Altro programma"));
        QVERIFY(altra.pronta());
        const auto inCima = [&] {
            // Counted from the top: last the program's window, then the bar. The size is tested
            // first so that the subtractions cannot go below zero.
            const auto v = m_osservatore.finestreVisibili();
            return v.size() >= 3 && v[v.size() - 1] == finestra.winId() &&
                   v[v.size() - 2] == barra->winId();
        };
        QTRY_VERIFY_WITH_TIMEOUT(inCima(), 60000);

        blocco->imposta(ProprietaLock::noTaskbar, true);
        QVERIFY(!barra->isVisible());
        blocco->imposta(ProprietaLock::noTaskbar, false);
        QVERIFY(barra->isVisible());
        blocco->rilascia();
        QVERIFY(!blocco->barra());
    }

    // Another program's window shown is told (the browser then looks where its pages are);
    // the program's own windows, the bar and the backdrop are not.
    void finestreDegliAltriSegnalate() {
        auto blocco = nuovoBlocco();
        QSignalSpy mostrate(blocco.get(), &X11DesktopLock::finestraAltruiMostrata);
        QWidget nostra;
        nostra.setWindowTitle(QStringLiteral("Nostra"));
        nostra.resize(200, 100);
        nostra.show();
        // Our window must be on the screen before the other program's opens, otherwise its event
        // could come after the one awaited and the count would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&nostra));
        Vittima altrui(m_display, QStringLiteral("Altrui"));
        QVERIFY(altrui.pronta());
        // Events come in order: once the other program's window is told, ours was seen before.
        QTRY_VERIFY_WITH_TIMEOUT(!mostrate.isEmpty(), 60000);
        // Exactly one: a signal for our window, the bar or the backdrop would bring the count to
        // two or more.
        QCOMPARE(mostrate.count(), 1);
    }

    // A program that keeps itself on top beside the bar: the two do not raise each other without
    // end; the bar goes back over it a few times a second at most, and the program is idle.
    void barraAccantoAUnProgrammaSempreInCima() {
        auto blocco = nuovoBlocco();
        QWidget* barra = blocco->barra();
        QVERIFY(barra && barra->isVisible());
        Vittima prepotente(m_display, QStringLiteral("Sempre in cima"), QStringLiteral("vittima"),
                           QStringLiteral("Vittima"), true);
        QVERIFY(prepotente.pronta());
        QTest::qWait(1000); // the first exchange of raises
        // Measures the processor time of this process alone, all its threads included but not the
        // victim or the X server. Time spent waiting does not count: 1 s and 250000000 ns give
        // 1.25.
        const auto tempoCpu = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
        };
        const double prima = tempoCpu();
        // qWait keeps the event loop running, so the lock goes on answering the other window's
        // raises while it is measured. The limit of 0.5 s over these 10 s is a twentieth of one
        // processor.
        QTest::qWait(10000);
        const double usato = tempoCpu() - prima;
        qInfo("processore usato in 10 s accanto al programma sempre in cima: %.3f s", usato);
        QVERIFY2(usato < 0.5, qPrintable(QString::number(usato)));
        // The bar still goes back over it.
        const auto visibile = [&] {
            const auto v = m_osservatore.finestreVisibili();
            return std::find(v.begin(), v.end(), barra->winId()) != v.end();
        };
        QTRY_VERIFY_WITH_TIMEOUT(visibile(), 60000);
    }
};

int main(int argc, char** argv) {
    // QApplication is needed because the lock's bar and backdrop, like the windows made here, are
    // widgets.
    return zt::test::eseguiSuServerX<TestBloccoDesktop, QApplication>(argc, argv);
}

#include "tst_x11_blocco.moc"
