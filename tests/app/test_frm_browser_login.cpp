/*
 * Drives the login window with simulated keys and clicks, against fakes for the desktop lock, idle
 * time, folder windows, card reader and services, and checks both what the user sees and what
 * those collaborators were told. The two configurations are rebuilt before each test function;
 * crea() then builds the lock, the services, the dialogs and the session state on top of them and
 * returns the window. Modal dialogs block the call that opens them, so their answers are queued in
 * RispostaModale before the click or close that brings them up.
 */
#include "app/DialoghiOperatore.h"
#include "app/TfrmBrowserLogin.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "finti/FakeDesktopLock.h"
#include "finti/FakeFolderWindows.h"
#include "finti/FakeIdleTime.h"
#include "finti/FakeLettoreCarte.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/messages/IMessaggi.h"
#include "session/StatoSessione.h"
#include "support/RispostaModale.h"
#include "support/ServiziFinti.h"
#include "ui/MessaggiQt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace zt;

namespace {

// findChild searches the whole subtree for an object of type T with that objectName and gives null
// when there is none. Callers mostly dereference the result at once, so both the name and the type
// have to match the window's.
template <typename T> T* figlio(QWidget* w, const char* nome) {
    return w->findChild<T*>(QString::fromLatin1(nome));
}

// The session timer of that name: the window observes the timers of the session's state.
QTimer* timerSessione(IStatoSessione& sessione, const char* nome) {
    // The match is on objectName, not on the accessor that returned the timer, so the tests pin
    // the timers' names too.
    for (QTimer* t : {&sessione.timerAggiorna(), &sessione.timerAddebito()})
        if (t->objectName() == QLatin1String(nome))
            return t;
    return nullptr;
}

} // namespace

// The window is given references to these members, and each test holds it in a local variable, so
// it is gone before crea() or the destructor replaces or frees what it refers to.
class TestFrmBrowserLogin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // These three are passed to TConfig and stand before m_config: members are destroyed in
    // reverse order, so the configuration goes first.
    CodePage m_cp;
    FakeRegionalSettings m_reg;
    FakeSystemInfo m_sys;
    MessaggiQt m_messaggi;
    std::unique_ptr<TClientConfig> m_client;
    std::unique_ptr<TConfig> m_config;
    // Held by pointer so that crea() can replace it, and with it the calls recorded so far.
    std::unique_ptr<FakeDesktopLock> m_lock;
    // This object, m_cartelle and m_lettore are the same for all the test functions; nothing here
    // resets them.
    FakeIdleTime m_idle;
    FakeFolderWindows m_cartelle;
    test::FakeLettoreCarte m_lettore;
    std::unique_ptr<test::ServiziFinti> m_servizi;
    std::unique_ptr<DialoghiOperatore> m_dialoghi;
    std::unique_ptr<StatoSessione> m_stato;
    test::EventiSessioneFinti m_sessione;

    // Needs m_client and m_config already filled by init(). The caller owns the window and must
    // let it go before calling again, because the objects behind it are replaced here.
    std::unique_ptr<TfrmBrowserLogin> crea() {
        m_lock = std::make_unique<FakeDesktopLock>();
        m_servizi = std::make_unique<test::ServiziFinti>();
        m_dialoghi = std::make_unique<DialoghiOperatore>(*m_config, *m_client, m_messaggi);
        m_stato = std::make_unique<StatoSessione>(*m_client);
        auto f = std::make_unique<TfrmBrowserLogin>(
            m_servizi->servizi(*m_client, *m_config, m_messaggi, *m_lock, m_idle, m_cartelle,
                               m_lettore, 6, m_dialoghi.get()),
            *m_stato);
        // Emptied before the window is attached, so events of an earlier test are not counted:
        // campiCredenziali compares the whole list.
        m_sessione = {};
        m_sessione.finestra = f.get();
        f->collegaSessione(&m_sessione);
        return f;
    }

private slots:
    // Qt Test calls this before each test function and each data row, so values changed in memory
    // do not carry over. Files written to m_dir do stay, as the folder lives as long as the test
    // object.
    void init() {
        m_client = std::make_unique<TClientConfig>(m_dir.path());
        m_config = std::make_unique<TConfig>(m_dir.path(), "pelorinx",
                                             "whFrGHOvIO7iWo1eJqfIscpTJXgP", m_cp, m_reg, m_sys);
    }

    void componentiConILoroNomi() {
        auto f = crea();
        QCOMPARE(f->objectName(), QStringLiteral("frmBrowserLogin"));
        QCOMPARE(figlio<QPushButton>(f.get(), "btConferma")->text(), QStringLiteral("Accedi"));
        QCOMPARE(figlio<QPushButton>(f.get(), "btConfig")->text(), QStringLiteral("Config."));
        QCOMPARE(figlio<QPushButton>(f.get(), "btLogOut")->text(), QStringLiteral("Uscita"));
        QCOMPARE(figlio<QToolButton>(f.get(), "sbStart")->text(), QStringLiteral("Programmi"));
        QCOMPARE(figlio<QLabel>(f.get(), "Label1")->text(),
                 QStringLiteral("Digitare Nome Utente e Password o inserire la Smart Card"));
        QCOMPARE(figlio<QLineEdit>(f.get(), "Password")->echoMode(), QLineEdit::Password);
        // Intervals are in milliseconds: 0.9 seconds here, 30 seconds for the next.
        QCOMPARE(timerSessione(*m_stato, "TimerAggiorna")->interval(), 900);
        QCOMPARE(timerSessione(*m_stato, "TimerAddebito")->interval(), 30000);
        // Nothing for them to do before a login: the login window sleeps.
        QVERIFY(!timerSessione(*m_stato, "TimerAggiorna")->isActive());
        QVERIFY(!timerSessione(*m_stato, "TimerAddebito")->isActive());
        QVERIFY(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Compared by address: the lock must hold this window's own button and menu, not equal
        // copies.
        QVERIFY(m_lock->startbutton() == figlio<QToolButton>(f.get(), "sbStart"));
        QVERIFY(m_lock->startMenu() == static_cast<QObject*>(f->MenuProgrammi()));
    }

    // Takes one window from the login form to the strip and back. Each time UtenteConnesso is set
    // first and ImpostaFinestra called after it, since the shape is chosen in that call.
    void dueForme() {
        auto f = crea();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        const QSize schermo = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(f->windowTitle(), QStringLiteral("Autenticazione"));
        QCOMPARE(f->frameGeometry().size(), QSize(299, 181));
        // The form is centred with integer halves: on a 1024 by 768 screen its corner is at 362,
        // 293.
        QCOMPARE(f->frameGeometry().topLeft(),
                 QPoint((schermo.width() - 299) / 2, (schermo.height() - 181) / 2));
        QVERIFY(figlio<QTabWidget>(f.get(), "pcLogin")->isVisible());
        QVERIFY(f->windowFlags().testFlag(Qt::WindowCloseButtonHint));

        RigaUtente mario;
        mario.Nome = QStringLiteral("Mario");
        mario.Cognome = QStringLiteral("Rossi");
        f->stato().UtenteConnesso = true;
        // Drops any calls made while the window was built and shown, so that the list checked
        // below holds just those of the switch to the strip.
        m_lock->chiamate.clear();
        f->ImpostaFinestra(&mario);
        QCOMPARE(f->windowTitle(), QStringLiteral("Mario Rossi"));
        QCOMPARE(f->frameGeometry().width(), 181);
        // The width above is the frame's, while this height is the client area's alone, without a
        // title bar.
        QCOMPARE(f->height(), 15);
        // bottomRight() is the last pixel inside the rectangle, left plus width minus 1, hence the
        // two subtractions: on a 1024 by 768 screen it is 1023, 767.
        QCOMPARE(f->frameGeometry().bottomRight(),
                 QPoint(schermo.width() - 1, schermo.height() - 1));
        QCOMPARE(f->palette().color(QPalette::Window), QColor(255, 255, 0));
        QVERIFY(!f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(figlio<QLabel>(f.get(), "stTime")->isVisible());
        QVERIFY(figlio<QLabel>(f.get(), "stTime")->text().isEmpty());
        QVERIFY(!figlio<QTabWidget>(f.get(), "pcLogin")->isVisible());
        // The whole list is compared, so an extra call or another order fails as well.
        QCOMPARE(m_lock->chiamate, (std::vector<QString>{"noStartbutton=1", "ReplaceStartmenu=1"}));
        // The close box does nothing while logged in.
        f->close();
        QVERIFY(f->isVisible());

        f->stato().UtenteConnesso = false;
        f->ImpostaFinestra(nullptr);
        QCOMPARE(f->windowTitle(), QStringLiteral("Autenticazione"));
        QCOMPARE(f->frameGeometry().size(), QSize(299, 181));
        QVERIFY(f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!m_lock->valore(ProprietaLock::ReplaceStartmenu));
    }

    void campiCredenziali() {
        auto f = crea();
        f->show();
        // Waits for the window to be active, not merely exposed: the focus checks and the keys
        // sent to focusWidget() depend on it.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        auto* utente = figlio<QLineEdit>(f.get(), "teUtente");
        QCOMPARE(QApplication::focusWidget(), utente);
        QTest::keyClicks(utente, QStringLiteral("MaRiO"));
        // The text comes back in lower case whatever was typed; the password below follows the
        // same rule.
        QCOMPARE(f->testoUtente(), QStringLiteral("mario"));
        QTest::keyClick(utente, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), figlio<QLineEdit>(f.get(), "Password"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SEGRETA"));
        QCOMPARE(f->testoPassword(), QStringLiteral("segreta"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::mouseClick(figlio<QPushButton>(f.get(), "btConferma"), Qt::LeftButton);
        // Twelve letters, two Return keys and one click leave just three entries in this list. The
        // password field's keys are recorded apart, and of those the Return alone shows up.
        QCOMPARE(m_sessione.eventi, (QStringList{"tastoUtente", "conferma 1", "conferma 1"}));
        QCOMPARE(m_sessione.tastiPassword, (std::vector<int>{Qt::Key_Return}));
    }

    // The close box asks for the administrator password; a wrong one keeps the window open.
    void chiusuraConPassword_data() {
        QTest::addColumn<QString>("digitata");
        QTest::addColumn<bool>("chiusa");
        QTest::newRow("pelorinx") << "pelorinx" << true;
        QTest::newRow("sbagliata poi Annulla") << "errata" << false;
    }
    void chiusuraConPassword() {
        QFETCH(QString, digitata);
        QFETCH(bool, chiusa);
        auto f = crea();
        // What the operations' trail is told: accepted or not, and the wrong passwords.
        std::vector<std::pair<bool, int>> esiti;
        m_dialoghi->quandoChiesta(
            [&esiti](bool accettata, int rifiutate) { esiti.emplace_back(accettata, rifiutate); });
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        RispostaModale risposta;
        risposta.accoda(QStringLiteral("frmBrowserAdminLogin"), [digitata](QWidget* d) {
            auto* campo = figlio<QLineEdit>(d, "Password");
            QTest::keyClicks(campo, digitata);
            QTest::keyClick(campo, Qt::Key_Return);
        });
        // A wrong password brings two more dialogs: a message, dismissed with Escape, then the
        // password request again, which is cancelled.
        if (!chiusa) {
            risposta.accoda(QStringLiteral("TMessageForm"),
                            [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
            risposta.accoda(QStringLiteral("frmBrowserAdminLogin"), [](QWidget* d) {
                QTest::mouseClick(figlio<QPushButton>(d, "btAnnulla"), Qt::LeftButton);
            });
        }
        // The whole chain of dialogs runs inside close(), so the checks can follow at once.
        f->close();
        // Fails when a dialog that should have appeared never did and left its answer in the
        // queue.
        QVERIFY(risposta.esaurita());
        QCOMPARE(f->isVisible(), !chiusa);
        QCOMPARE(m_servizi->fini, chiusa ? 1 : 0);
        QVERIFY(!timerSessione(*m_stato, "TimerAggiorna")->isActive());
        // One report covers the whole chain: true with 0 refused for the right password, false
        // with 1 refused for a wrong try followed by Annulla.
        QCOMPARE(esiti, (std::vector<std::pair<bool, int>>{{chiusa, chiusa ? 0 : 1}}));
    }

    // The administrator password opens the configuration dialog, where a new archive folder is
    // typed. The change has to reach the client configuration in memory, its saved copy and
    // TConfig.
    void configurazione() {
        auto f = crea();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QTemporaryDir nuova;
        RispostaModale risposta;
        risposta.accoda(QStringLiteral("frmBrowserAdminLogin"), [](QWidget* d) {
            QTest::keyClicks(figlio<QLineEdit>(d, "Password"), QStringLiteral("pelorinx"));
            QTest::mouseClick(figlio<QPushButton>(d, "btConferma"), Qt::LeftButton);
        });
        risposta.accoda(QStringLiteral("frmClientConfig"), [&nuova](QWidget* d) {
            auto* server = figlio<QLineEdit>(d, "Server");
            // keyClicks adds to the text already in the field, so without this the new path would
            // be joined to the old one.
            server->clear();
            QTest::keyClicks(server, nuova.path());
            QTest::mouseClick(figlio<QPushButton>(d, "btConferma"), Qt::LeftButton);
        });
        QTest::mouseClick(figlio<QPushButton>(f.get(), "btConfig"), Qt::LeftButton);
        QVERIFY(risposta.esaurita());
        QCOMPARE(m_client->PercorsoArchivi, nuova.path());
        // A second object built from the same folder shows that the path was saved, not only kept
        // in memory.
        QCOMPARE(TClientConfig(m_dir.path()).PercorsoArchivi, nuova.path());
        QCOMPARE(m_config->CartellaArchivi, nuova.path());
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFrmBrowserLogin)
#include "test_frm_browser_login.moc"
