/*
 * Runs the start, first show, card events, close and destruction of a CicloFinestra against fakes,
 * and checks the steps taken rather than any real desktop effect. The fakes append to one shared
 * list, so a test can compare order across the view, the reader, the folder windows and the lock.
 * The list and the answers the fakes give are reset before each test row, and most tests clear the
 * list again after FormCreate to look at one phase alone. The last test stands apart and checks
 * the window rectangles as plain arithmetic.
 */
#include "app/CicloFinestra.h"
#include "app/FormaFinestra.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "finti/FakeIdleTime.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/desktop/IDesktopLock.h"
#include "platform/folderwindows/IFolderWindows.h"
#include "platform/smartcard/ILettoreCarte.h"
#include "support/ServiziFinti.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

// QTest::addColumn stores cells as QVariant, so QMargins has to be a known metatype. The macro
// must stay at global scope and ahead of the geometry test that uses it.
Q_DECLARE_METATYPE(QMargins)

namespace {

// Every step of every part, in the order it ran: the window's services record into the same
// list as the view, the reader, the folder windows and the lock.
using Registro = test::ServiziFinti;

// Stands in for the window's widgets. The button and the menu are members, so the pointers handed
// out stay valid only while the view lives; the tests therefore declare the view before the cycle,
// which is then destroyed first.
class VistaFinta final : public IVistaFinestra {
public:
    explicit VistaFinta(Registro& r) : m_r(r) {}
    QObject pulsante;
    QObject menu;
    // Leaves no entry in the list, unlike the menu creation below, so asking for the button any
    // number of times does not disturb the expected sequence.
    QObject* pulsanteStart() override { return &pulsante; }
    QObject* creaMenuProgrammi() override {
        m_r.passi << "creaMenuProgrammi";
        return &menu;
    }
    void rilasciaMenuProgrammi() override { m_r.passi << "rilasciaMenuProgrammi"; }
    void pulsanteStartSoloTesto() override { m_r.passi << "pulsanteStartSoloTesto"; }
    void impostaFormaDisconnessa() override { m_r.passi << "ImpostaFinestra"; }
    void focusUtente() override { m_r.passi << "focusUtente"; }
    void fermaTimerSessione() override { m_r.passi << "fermaTimerSessione"; }

private:
    Registro& m_r;
};

// A reader with no devices and no card. Only the start of monitoring is recorded; the other
// overrides exist to satisfy the interface. Card events do not come from here: a test emits the
// reader's signals itself.
class LettoreFinto final : public ILettoreCarte {
public:
    explicit LettoreFinto(Registro& r) : m_r(r) {}
    void prepara() override {}
    QStringList lettori() const override { return {}; }
    void UseReaderNum(int) override {}
    int readerNum() const override { return 0; }
    // Reports success, so the cycle sees monitoring as started; the full sequence then expects
    // EventiCartaAttivi to be true.
    bool avviaMonitoraggio() override {
        m_r.passi << "avviaMonitoraggio";
        return true;
    }
    void fermaMonitoraggio() override {}
    bool connetti() override { return false; }
    RispostaCarta trasmetti(const QByteArray&) override { return {}; }
    void disconnetti() override {}
    void rilascia() override {}

private:
    Registro& m_r;
};

class CartelleFinte final : public IFolderWindows {
public:
    explicit CartelleFinte(Registro& r) : m_r(r) {}
    int chiudiFinestreCartelle() override {
        m_r.passi << "chiudiFinestreCartelle";
        return 0;
    }

private:
    Registro& m_r;
};

// The lock writes into the same record, so its order among the other steps is checked too.
class LockRegistrato final : public NullDesktopLock {
public:
    explicit LockRegistrato(Registro& r) : m_r(r) {}
    // The base class gets the value first, then the step is written as name and value: noAltTab
    // set to true becomes "noAltTab=1". The + binds tighter than <<, so name and value form one
    // entry, not two.
    void imposta(ProprietaLock p, bool v) override {
        NullDesktopLock::imposta(p, v);
        m_r.passi << QString::fromLatin1(nomeProprieta(p)) + (v ? "=1" : "=0");
    }
    void impostaStartbutton(QObject* b) override {
        NullDesktopLock::impostaStartbutton(b);
        // Attaching and detaching give different entries, so the full sequence can tell the null
        // passed during destruction from the button passed at start.
        m_r.passi << (b ? "Startbutton" : "Startbutton=nessuno");
    }
    void impostaStartMenu(QObject* m) override {
        NullDesktopLock::impostaStartMenu(m);
        m_r.passi << "StartMenu";
    }
    // Only records the call and, unlike the other overrides, does not forward to the base class.
    void rilascia() override { m_r.passi << "rilascia"; }

private:
    Registro& m_r;
};

// The lock entries expected during FormCreate, in order, with the Start button attached after the
// properties. The comparison is exact, so a new property, a changed value or a different order in
// the cycle needs the same change here.
const QStringList kValoriLock = {
    "asFrontApp=0",    "noCtrlAltDel=0",     "noAltTab=1",
    "noAltEsc=1",      "noAltF4=1",          "noCtrlEsc=1",
    "noWinkeys=1",     "noAppkey=1",         "noRButton=1",
    "noTaskbar=0",     "noTaskLinks=1",      "noTaskTray=1",
    "noStartbutton=1", "noAltReturn=1",      "noAccessibilityShortcuts=1",
    "noDesktop=1",     "ReplaceStartmenu=0", "Startbutton"};

} // namespace

class TestCicloFinestra : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CodePage m_cp;
    FakeRegionalSettings m_reg;
    FakeSystemInfo m_sys;
    FakeMessaggi m_messaggi;
    FakeIdleTime m_idle;
    // Declared ahead of the lock, the reader and the folder windows because they keep a reference
    // to it; members are destroyed in reverse order, so the list outlives them.
    Registro m_r;
    std::unique_ptr<TClientConfig> m_client;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<LettoreFinto> m_lettore;
    std::unique_ptr<CartelleFinte> m_cartelle;

    std::unique_ptr<LockRegistrato> m_lock;

    // Bundles the fakes by reference. It dereferences the pointers filled by init(), so it can be
    // called only from a running test. The default of 6 is the version that the table below labels
    // XP.
    ServiziFinestra servizi(int versioneWindows = 6) {
        return m_r.servizi(*m_client, *m_config, m_messaggi, *m_lock, m_idle, *m_cartelle,
                           *m_lettore, versioneWindows);
    }

private slots:
    // Qt Test calls this before every data row, not just once per test function. The defaults
    // describe a start that succeeds: archive available, accepted browser version, right password,
    // no failing restore. Each test then changes only what it is about.
    void init() {
        m_r.passi.clear();
        m_r.archivio = true;
        m_r.versioneBrowser = QStringLiteral("120.0.1");
        m_r.password = true;
        m_r.ripristinoBrowserFallisce = false;
        // The configuration test stores a lambda that captures its local variables by reference.
        // Dropping it here keeps a later row from calling it after those variables are gone.
        m_r.configurazione = nullptr;
        m_lock = std::make_unique<LockRegistrato>(m_r);
        m_messaggi.svuota();
        m_client = std::make_unique<TClientConfig>(m_dir.path());
        // The temporary folder is shared by the whole run, so a file saved by an earlier row would
        // still be there. Removing it makes every row begin as a first start, which is the case
        // that captures the settings.
        QFile::remove(m_client->percorsoFile());
        m_config = std::make_unique<TConfig>(m_dir.path(), "pelorinx",
                                             "whFrGHOvIO7iWo1eJqfIscpTJXgP", m_cp, m_reg, m_sys);
        // This name comes back in the expected step "AllocaSocket gestore.local", so the two
        // strings must change together.
        m_config->NomeHostServer = QStringLiteral("gestore.local");
        m_lettore = std::make_unique<LettoreFinto>(m_r);
        m_cartelle = std::make_unique<CartelleFinte>(m_r);
    }

    void sequenzaCompleta() {
        StatoFinestra stato;
        VistaFinta vista(m_r);
        {
            // The inner block ends the cycle's life before the comparison, because the last six
            // expected steps are recorded by its destruction.
            CicloFinestra ciclo(servizi(), stato, vista);
            test::EventiSessioneFinti sessione;
            ciclo.collegaSessione(&sessione);
            ciclo.FormCreate();
            QVERIFY(ciclo.verificaAvvio());
            ciclo.FormShow();
            QVERIFY(stato.EventiCartaAttivi);
            emit m_lettore->OnCardInserted();
            emit m_lettore->OnCardRemoved();
            QCOMPARE(sessione.eventi, (QStringList{"conferma 0", "uscita"})); // the card path
            QVERIFY(ciclo.FormClose());
        }
        // One exact list for the whole life of the window: a missing, extra or swapped step fails
        // the test. Settings are saved before restrictions are applied, and at the end the Start
        // button is detached before the lock is released.
        QStringList atteso = {"SalvaImpostazioniWindows", "ApplicaRestrizioniSistema"};
        atteso << kValoriLock
               << QStringList{"creaMenuProgrammi", "StartMenu", "AllocaSocket gestore.local",
                              "chiudiFinestreCartelle", "ImpostaFinestra",
                              // first show
                              "chiudiArchivio", "focusUtente", "avviaMonitoraggio",
                              // close
                              "chiediPasswordAmministratore", "RipristinaImpostazioniBrowser",
                              "fermaTimerSessione",
                              // destruction
                              "DeallocaSocket", "RipristinaImpostazioniSistema",
                              "rilasciaMenuProgrammi", "Startbutton=nessuno", "ReplaceStartmenu=0",
                              "rilascia"};
        QCOMPARE(m_r.passi, atteso);
        // init() removed this file, so finding it here proves that the cycle wrote it during the
        // run.
        QVERIFY(QFile::exists(m_client->percorsoFile()));
    }

    // Capture when the workstation file is missing or not later than 16 June 2006 00:00.
    void cattura_data() {
        QTest::addColumn<bool>("esiste");
        QTest::addColumn<QDateTime>("modificato");
        QTest::addColumn<bool>("catturato");
        // The date is left invalid because the test reads it only when the file exists.
        QTest::newRow("primo avvio") << false << QDateTime() << true;
        QTest::newRow("15 giugno 2006")
            << true << QDateTime(QDate(2006, 6, 15), QTime(12, 0)) << true;
        // The limit itself still counts as old: midnight exactly gives a capture, while ten hours
        // later on the same day does not.
        QTest::newRow("16 giugno 2006 alle 0:00")
            << true << QDateTime(QDate(2006, 6, 16), QTime(0, 0)) << true;
        QTest::newRow("16 giugno 2006 alle 10:00")
            << true << QDateTime(QDate(2006, 6, 16), QTime(10, 0)) << false;
    }
    void cattura() {
        QFETCH(bool, esiste);
        QFETCH(QDateTime, modificato);
        QFETCH(bool, catturato);
        if (esiste) {
            // Saving comes first because it would renew the date set below. The file has to be
            // open for setFileTime to work, and it is closed at the end of this block, before
            // FormCreate looks at it.
            m_client->Salva();
            QFile f(m_client->percorsoFile());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modificato, QFileDevice::FileModificationTime));
        }
        StatoFinestra stato;
        VistaFinta vista(m_r);
        CicloFinestra ciclo(servizi(), stato, vista);
        ciclo.FormCreate();
        QCOMPARE(m_r.passi.contains("SalvaImpostazioniWindows"), catturato);
        // A capture saves the file, which renews its date: the next start captures nothing.
        if (catturato)
            QVERIFY(!daCatturare(m_client->percorsoFile()));
    }

    void versioneEStartButton_data() {
        QTest::addColumn<int>("versione");
        QTest::addColumn<bool>("idleDisponibile");
        QTest::addColumn<bool>("rileva");
        QTest::addColumn<bool>("soloTesto");
        // Inactivity detection needs both a version of at least 5 in these rows and the idle
        // extension: 6 and 5 give true, 3 and -1 give false, and 6 without the extension gives
        // false. The text-only button depends on the version alone: 6 keeps the full button, the
        // other values do not.
        QTest::newRow("XP") << 6 << true << true << false;
        QTest::newRow("2000") << 5 << true << true << true;
        QTest::newRow("Me") << 3 << true << false << true;
        QTest::newRow("altro") << -1 << true << false << true;
        QTest::newRow("XP senza estensione") << 6 << false << false << false;
    }
    void versioneEStartButton() {
        QFETCH(int, versione);
        QFETCH(bool, idleDisponibile);
        QFETCH(bool, rileva);
        QFETCH(bool, soloTesto);
        m_idle.presente = idleDisponibile;
        StatoFinestra stato;
        VistaFinta vista(m_r);
        CicloFinestra ciclo(servizi(versione), stato, vista);
        ciclo.FormCreate();
        QCOMPARE(stato.RilevaInattivita, rileva);
        QCOMPARE(m_r.passi.contains("pulsanteStartSoloTesto"), soloTesto);
    }

    void primaMostraRifiuta_data() {
        QTest::addColumn<bool>("archivio");
        QTest::addColumn<QString>("versione");
        QTest::addColumn<QString>("messaggio");
        // The version here is acceptable, so the refusal comes from the archive alone, and it must
        // be silent.
        QTest::newRow("archivio chiuso: nessun messaggio") << false << "120.0"
                                                           << "";
        QTest::newRow("versione vecchia")
            << true << "99.0.4844.84"
            << "Impossibile avviare Zentorival Explorer. E' richiesta la presenza di Chromium 100 "
               "mentre sul sistema risulta installata la versione 99.0.4844.84";
        // An empty version is refused like an old one. The message has the version appended as it
        // is, so the expected text ends with a space.
        QTest::newRow("versione assente")
            << true << ""
            << "Impossibile avviare Zentorival Explorer. E' richiesta la presenza di Chromium 100 "
               "mentre sul sistema risulta installata la versione ";
    }
    void primaMostraRifiuta() {
        QFETCH(bool, archivio);
        QFETCH(QString, versione);
        QFETCH(QString, messaggio);
        m_r.archivio = archivio;
        m_r.versioneBrowser = versione;
        StatoFinestra stato;
        VistaFinta vista(m_r);
        CicloFinestra ciclo(servizi(), stato, vista);
        ciclo.FormCreate();
        // Drops the steps of FormCreate, so that what follows is the work of verificaAvvio alone.
        m_r.passi.clear();
        QVERIFY(!ciclo.verificaAvvio());
        QCOMPARE(m_r.passi.last(), QStringLiteral("richiediFine"));
        QVERIFY(!m_r.passi.contains("avviaMonitoraggio"));
        QVERIFY(!stato.EventiCartaAttivi);
        QCOMPARE(m_messaggi.testi(), messaggio.isEmpty() ? QStringList{} : QStringList{messaggio});
        // With no message the expected value is compared with itself and passes; this also avoids
        // reading the first element of an empty list.
        QCOMPARE(m_messaggi.voci.empty() ? FakeMessaggi::Via::MessageBox : m_messaggi.voci[0].via,
                 FakeMessaggi::Via::MessageBox);
    }

    // A version taken from an earlier start, contradicted by the browser's own answer after
    // the checks: a refused answer ends the program with the refusal message, a good one not.
    void browserCambiatoDopoLaVerifica_data() {
        QTest::addColumn<QString>("risposta");
        QTest::addColumn<bool>("connesso");
        QTest::addColumn<bool>("fine");
        QTest::newRow("ora rifiutato") << "99.0" << false << true;
        QTest::newRow("ora rifiutato, cliente collegato") << "" << true << true;
        QTest::newRow("ancora accettato") << "121.0" << true << false;
    }
    void browserCambiatoDopoLaVerifica() {
        QFETCH(QString, risposta);
        QFETCH(bool, connesso);
        QFETCH(bool, fine);
        StatoFinestra stato;
        VistaFinta vista(m_r);
        test::EventiSessioneFinti sessione;
        {
            CicloFinestra ciclo(servizi(), stato, vista);
            ciclo.collegaSessione(&sessione);
            ciclo.FormCreate();
            QVERIFY(ciclo.verificaAvvio());
            // By now the cycle has registered its callback with the services. Calling it by hand
            // plays the browser's late answer, after version 120.0.1 had already passed the
            // checks.
            QVERIFY(m_r.cambioBrowser);
            stato.UtenteConnesso = connesso;
            m_r.passi.clear();
            m_r.cambioBrowser(risposta);
            QCOMPARE(m_r.passi.contains("richiediFine"), fine);
            // A refusal shows exactly one message whether or not a user is connected; the
            // connection only decides if "uscita" is sent to the session.
            QCOMPARE(m_messaggi.testi().size(), fine ? 1 : 0);
            // The open session is closed before the end.
            QCOMPARE(sessione.eventi, connesso && fine ? QStringList{"uscita"} : QStringList{});
        }
        QVERIFY(!m_r.cambioBrowser); // the window gone, no answer reaches it
    }

    void chiusura_data() {
        QTest::addColumn<bool>("connesso");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("ripristinoFallisce");
        QTest::addColumn<bool>("chiude");
        // Three closes that differ from the normal one. A refused password and a connected user
        // both keep the window open, the second even with the right password. A failing browser
        // restore does not: FormClose still returns true.
        QTest::newRow("password rifiutata") << false << false << false << false;
        QTest::newRow("utente connesso") << true << true << false << false;
        QTest::newRow("errore ingoiato") << false << true << true << true;
    }
    void chiusura() {
        QFETCH(bool, connesso);
        QFETCH(bool, password);
        QFETCH(bool, ripristinoFallisce);
        QFETCH(bool, chiude);
        m_r.password = password;
        m_r.ripristinoBrowserFallisce = ripristinoFallisce;
        StatoFinestra stato;
        VistaFinta vista(m_r);
        CicloFinestra ciclo(servizi(), stato, vista);
        ciclo.FormCreate();
        stato.UtenteConnesso = connesso;
        m_r.passi.clear();
        QCOMPARE(ciclo.FormClose(), chiude);
        // An error skips the steps after it: the timers are left as they are.
        QVERIFY(!m_r.passi.contains("fermaTimerSessione"));
    }

    void config_data() {
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("dialogo");
        QTest::newRow("password giusta") << true << true;
        QTest::newRow("annullato") << false << false;
    }
    void config() {
        QFETCH(bool, password);
        QFETCH(bool, dialogo);
        QTemporaryDir nuova;
        m_r.password = password;
        // Plays the user's edit: it runs in place of the dialog and changes the archive path in
        // the client configuration. The check below then expects TConfig to have taken over the
        // new folder, or to keep the one it was built with when the password is refused.
        m_r.configurazione = [&] { m_client->PercorsoArchivi = nuova.path(); };
        StatoFinestra stato;
        VistaFinta vista(m_r);
        CicloFinestra ciclo(servizi(), stato, vista);
        ciclo.btConfigClick();
        QCOMPARE(m_r.passi.contains("mostraConfigurazione"), dialogo);
        QCOMPARE(m_config->CartellaArchivi, dialogo ? nuova.path() : m_dir.path());
    }

    void formeDellaFinestra_data() {
        QTest::addColumn<bool>("connesso");
        QTest::addColumn<QMargins>("cornice");
        QTest::addColumn<QRect>("esterno");
        // On a 1024 by 768 screen the disconnected window is centred, rounding down: (1024 - 299)
        // / 2 gives 362 and (768 - 181) / 2 gives 293.
        QTest::newRow("disconnessa") << false << QMargins() << QRect(362, 293, 299, 181);
        // The connected window sits in the bottom right corner: 1024 - 181 = 843 and 768 - 15 =
        // 753.
        QTest::newRow("connessa") << true << QMargins() << QRect(843, 753, 181, 15);
        // The frame adds to the height but not to the width: 15 + 20 + 2 = 37, so the top moves up
        // to 768 - 37 = 731 while the width stays 181. The client area is then 177 by 15 at (845,
        // 751).
        QTest::newRow("connessa con cornice")
            << true << QMargins(2, 20, 2, 2) << QRect(843, 731, 181, 37);
    }
    void formeDellaFinestra() {
        QFETCH(bool, connesso);
        QFETCH(QMargins, cornice);
        QFETCH(QRect, esterno);
        const FormaFinestra f = calcolaFormaFinestra(connesso, QSize(1024, 768), cornice, 15);
        QCOMPARE(f.esterno, esterno);
        QCOMPARE(f.client, esterno.marginsRemoved(cornice));
    }
};

// Generates a main() with a QCoreApplication, so the tests need no display. The moc include after
// it is required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestCicloFinestra)
#include "test_ciclo_finestra.moc"
