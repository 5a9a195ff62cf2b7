// The real main window with the X11 lock, idle time and folder windows on a private Xvfb:
// start-up closes a folder window, the logged-out form shows the bar without "Programmi", a
// login brings the button and its menu, a logout takes it away. With ZT_SCHERMATE set to a
// folder, screenshots of both forms are saved there.
#include "app/TfrmBrowserLogin.h"
#include "archive/Righe.h"
#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "finti/FakeLettoreCarte.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/x11/ConnessioneX11.h"
#include "platform/x11/X11DesktopLock.h"
#include "platform/x11/X11FolderWindows.h"
#include "platform/x11/X11IdleTime.h"
#include "session/StatoSessione.h"
#include "support/ServiziFinti.h"
#include "x11/ServerX.h"
#include "x11/Vittima.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace zt;

// Drives the main window through a login and a logout with X11 implementations of lock, idle time
// and folder windows, while the card reader, messages and session events are fakes. The test keeps
// the lock object and passes it to the window by reference, so it can read the bar, the button and
// the lock properties directly. Login and logout are simulated by setting the connected flag and
// then calling ImpostaFinestra. A foreign window must be ready before the main window is built,
// since its closing is the first thing checked.
class TestFinestraX11 : public QObject {
    Q_OBJECT
public:
    explicit TestFinestraX11(QString display) : m_display(std::move(display)) {}

private:
    void schermata(const char* nome) {
        const QString cartella = qEnvironmentVariable("ZT_SCHERMATE");
        if (cartella.isEmpty())
            return;
        // Lets Qt handle pending events, repaints included, before a separate process captures the
        // root window.
        QCoreApplication::processEvents();
        // A failure here marks the test as failed but returns only from this helper; the calling
        // test goes on.
        QVERIFY(test::esegui(m_display, QStringLiteral("import"),
                             {"-window", "root", cartella + QLatin1Char('/') + nome}));
    }

    QString m_display;

private slots:
    void loginELogoutConIlBloccoVero() {
        // Declared first, so the folders are removed only after the objects using them are gone.
        QTemporaryDir programma, archivi, stato;
        test::Vittima cartella(m_display, QStringLiteral("Documenti"), QStringLiteral("nautilus"),
                               QStringLiteral("Nautilus"));
        // Without a window already open, the wait for its closing further down would prove
        // nothing.
        QVERIFY(cartella.pronta());

        CodePage codePage;
        FakeRegionalSettings regionali;
        FakeSystemInfo sistema;
        FakeMessaggi messaggi;
        TClientConfig client(programma.path());
        TConfig config(archivi.path(), QStringLiteral("pelorinx"),
                       QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"), codePage, regionali,
                       sistema);
        // One connection serves the idle time, the folder windows and the lock, so it is declared
        // before them and outlives them.
        ConnessioneX11 x11;
        X11IdleTime inattivita(x11);
        X11FolderWindows finestreCartelle(x11, Installazione{}.fileManager);
        auto blocco =
            std::make_unique<X11DesktopLock>(x11, stato.filePath(QStringLiteral("b.stato")));
        test::FakeLettoreCarte lettore;
        test::ServiziFinti servizi;
        test::EventiSessioneFinti sessione;

        StatoSessione statoSessione(client);
        TfrmBrowserLogin finestra(servizi.servizi(client, config, messaggi, *blocco, inattivita,
                                                  finestreCartelle, lettore),
                                  statoSessione);
        // Connected before the window is shown and before any login is simulated.
        finestra.collegaSessione(&sessione);
        QVERIFY(finestra.stato().RilevaInattivita);
        QVERIFY(cartella.attendi(QStringLiteral("chiusa"))); // the folder window, at creation
        finestra.show();
        // Both the form and the bar owned by the lock have to appear, and they need not do so at
        // the same moment.
        QTRY_VERIFY_WITH_TIMEOUT(finestra.isVisible() && blocco->barra()->isVisible(), 60000);
        QCOMPARE(finestra.windowTitle(), QStringLiteral("Autenticazione"));
        QVERIFY(!blocco->pulsanteProgrammi());
        // On while nobody is logged in; the simulated login below switches it off.
        QVERIFY(blocco->valore(ProprietaLock::noRButton));
        schermata("x11-login.png");

        // What a successful login does to the window (the session logic calls the same).
        for (const char* voce : {"Internet Explorer", "Terminale"})
            finestra.MenuProgrammi()->addAction(QString::fromLatin1(voce));
        RigaUtente mario;
        mario.Nome = QStringLiteral("Mario");
        mario.Cognome = QStringLiteral("Rossi");
        // The flag is set before ImpostaFinestra is called, and the logout keeps the same order.
        finestra.stato().UtenteConnesso = true;
        finestra.WinLock().imposta(ProprietaLock::noRButton, false);
        finestra.ImpostaFinestra(&mario);
        // The title is Nome and Cognome joined by a space.
        QCOMPARE(finestra.windowTitle(), QStringLiteral("Mario Rossi"));
        // Fetched only now, because the lock returned null before the login. It returns null again
        // after the logout, so this pointer is not used past that point.
        QToolButton* pulsante = blocco->pulsanteProgrammi();
        QVERIFY(pulsante);
        QTRY_VERIFY_WITH_TIMEOUT(pulsante->isVisible(), 60000);
        QCOMPARE(pulsante->text(), QStringLiteral("Programmi"));
        // xdotool moves the server's pointer, so it needs screen coordinates and not those of the
        // button. The click then arrives through the X server like a user's.
        const QPoint centro = pulsante->mapToGlobal(pulsante->rect().center());
        QVERIFY(test::xdotool(m_display, {"mousemove", QString::number(centro.x()),
                                          QString::number(centro.y()), "click", "1"}));
        QMenu* menu = finestra.MenuProgrammi();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 60000);
        // The menu must open upwards: y grows downwards, so with the button's top at 740 the
        // menu's bottom may be 739 at most.
        QVERIFY(menu->geometry().bottom() < pulsante->mapToGlobal(QPoint(0, 0)).y());
        schermata("x11-sessione.png");
        // Closes the popup first, so that the logout does not run with a menu open.
        menu->hide();

        finestra.stato().UtenteConnesso = false; // the logout
        // A null user brings back the logged-out form: no button and the initial title.
        finestra.ImpostaFinestra(nullptr);
        QVERIFY(!blocco->pulsanteProgrammi());
        QCOMPARE(finestra.windowTitle(), QStringLiteral("Autenticazione"));
        QVERIFY(!blocco->valore(ProprietaLock::noRButton)); // the last user's setting stays
    }
};

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestFinestraX11, QApplication>(argc, argv);
}

#include "tst_x11_finestra.moc"
