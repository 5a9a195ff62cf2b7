/*
 * Checks how the program menu turns a user's rows into paths, menu entries and started programs,
 * and how it ends programs and wipes the customers' account at logout. Each test, and each data
 * row, builds its own Banco, which wires a MenuProgrammi to fakes, so no state passes from one to
 * the next. A test fills the fakes, calls the menu and reads back what the fakes recorded. The
 * paths expected of CaricaListaProgrammi follow the rules that the path tests pin down one by one.
 * Qt Test runs a slot once for each row of the slot with the same name plus _data.
 */
#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "finti/FakeBrowser.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeProcessi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeRegistro.h"
#include "finti/FakeSystemInfo.h"
#include "lockdown/MenuProgrammi.h"
#include "platform/codepage/CodePage.h"
#include "support/Supporto.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

namespace {
constexpr auto HKLM = RadiceRegistro::HKEY_LOCAL_MACHINE;
// Uses the menu's own constant, so the tests write under the key the menu looks up; nome is
// appended with no separator added here.
QString appPath(const QString& nome) {
    return MenuProgrammi::kAppPaths + nome;
}
} // namespace

// Members are built in the order they are declared, so dir, codePage, regionali and sistema must
// stay above config, and all that is handed to menu must stay above menu. Tests change stato and
// installazione after menu is built and expect it to notice, so menu has to work on the live
// objects.
struct Banco {
    QTemporaryDir dir;
    StatoFinestra stato;
    CodePage codePage;
    FakeRegionalSettings regionali;
    FakeSystemInfo sistema;
    TConfig config =
        test::configDiProva(dir.filePath(QStringLiteral("archivi")), codePage, regionali, sistema);
    TClientConfig client{dir.path()};
    Installazione installazione;
    FakeRegistro registro;
    FakeBrowser browser;
    FakeMessaggi messaggi;
    FakeProcessi processi;
    QList<RigaProgramma> righe;
    qint32 utenteChiesto = -1;
    // The lambda records the id it was asked for and returns righe as they are at the time of the
    // call, so a test can fill righe after the Banco exists. It holds this, so a Banco must not be
    // moved or copied.
    MenuProgrammi menu{{stato, client, config, installazione, registro, browser, messaggi, processi,
                        [this](qint32 id) {
                            utenteChiesto = id;
                            return righe;
                        }}};
    Banco() {
        // /usr/bin takes the place of the Windows folder and /Opt/Programmi that of
        // %ProgramFiles%. The mixed case of the latter shows in a result whether upper-casing came
        // before or after the replacement.
        installazione.cartellaWindows = QStringLiteral("/usr/bin");
        installazione.cartellaProgrammi = QStringLiteral("/Opt/Programmi");
        installazione.browser = QStringLiteral("/usr/bin/chromium");
        config.HomePage = QStringLiteral("http://www.negozio.it/");
    }
};

class TestProgrammi : public QObject {
    Q_OBJECT

private slots:
    void appPaths_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("path");        // null: no "Path" value
        QTest::addColumn<QString>("predefinito"); // null: no default value
        QTest::addColumn<QString>("atteso");
        const QString no;
        // Path names a folder: the semicolon is dropped, then a separator and the requested name
        // are added, and the case stays as written.
        QTest::newRow("Path con punto e virgola")
            << QStringLiteral("IExplore.exe") << QStringLiteral("/usr/lib/chromium;") << no
            << QStringLiteral("/usr/lib/chromium/IExplore.exe");
        // The placeholder becomes /Opt/Programmi and the backslash a slash, giving
        // /Opt/Programmi/GIMP, to which /gimp is added.
        QTest::newRow("Path con segnaposto")
            << QStringLiteral("gimp") << QStringLiteral("%ProgramFiles%\\GIMP") << no
            << QStringLiteral("/Opt/Programmi/GIMP/gimp");
        // The default value is already a whole file path, so no name is added. It loses its quotes
        // and is upper-cased, but the folder put in for the placeholder keeps its own case, so the
        // replacement has to come after the upper-casing.
        QTest::newRow("predefinito tra virgolette con segnaposto misto")
            << QStringLiteral("firefox.exe") << no
            << QStringLiteral("\"%ProgramFiles%\\Mozilla Firefox\\firefox.exe\"")
            << QStringLiteral("/Opt/Programmi/MOZILLA FIREFOX/FIREFOX.EXE");
        // Semicolons are removed, not used to split: two folders run together into one path, and
        // no search through them takes place.
        QTest::newRow("due cartelle unite")
            << QStringLiteral("x.exe") << QStringLiteral("/usr/bin;/usr/local/bin") << no
            << QStringLiteral("/usr/bin/usr/local/bin/x.exe");
        // A Path that is present but has no text counts as missing, so the default value is used,
        // upper-cased as a whole.
        QTest::newRow("Path vuoto usa il predefinito")
            << QStringLiteral("y") << QString(QLatin1String("")) << QStringLiteral("/a/b/y")
            << QStringLiteral("/A/B/Y");
        QTest::newRow("chiave senza valori") << QStringLiteral("z") << no << no << QString();
        QTest::newRow("non registrato") << QStringLiteral("manca") << no << no << QString();
    }
    void appPaths() {
        QFETCH(QString, nome);
        QFETCH(QString, path);
        QFETCH(QString, predefinito);
        QFETCH(QString, atteso);
        Banco b;
        // An unrelated value makes the key exist in all rows but "manca", so a key without useful
        // values and a missing key are both covered.
        if (nome != QLatin1String("manca"))
            b.registro.scriviTesto(HKLM, appPath(nome), QStringLiteral("Altro"),
                                   QStringLiteral("x"));
        if (!path.isNull())
            b.registro.scriviTesto(HKLM, appPath(nome), QStringLiteral("Path"), path);
        // The default value of a key is the one with no name, hence the null QString as its name.
        if (!predefinito.isNull())
            b.registro.scriviTesto(HKLM, appPath(nome), QString(), predefinito);
        QCOMPARE(b.menu.PercorsoDaAppPaths(nome), atteso);
        // Without rights on the key the program is not registered.
        b.registro.nega(HKLM, appPath(nome));
        QCOMPARE(b.menu.PercorsoDaAppPaths(nome), QString());
    }

    void cartellaWindows_data() {
        QTest::addColumn<QString>("cartella");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("atteso");
        // The path is upper-cased first, then C:\WINDOWS is replaced by the configured folder and
        // backslashes turn into slashes. That is why /usr/bin stays in lower case while
        // NOTEPAD.EXE does not.
        QTest::newRow("windows") << QStringLiteral("/usr/bin")
                                 << QStringLiteral("c:\\windows\\notepad.exe")
                                 << QStringLiteral("/usr/bin/NOTEPAD.EXE");
        QTest::newRow("winnt") << QStringLiteral("/usr/bin")
                               << QStringLiteral("C:\\WinNT\\system32\\calc.exe")
                               << QStringLiteral("/usr/bin/SYSTEM32/CALC.EXE");
        // The configured folder equals the searched text except for case, so no replacement is
        // made; otherwise the result would hold c:/Windows in mixed case.
        QTest::newRow("uguale senza maiuscole: non sostituito")
            << QStringLiteral("c:\\Windows") << QStringLiteral("c:\\windows\\notepad.exe")
            << QStringLiteral("C:/WINDOWS/NOTEPAD.EXE");
        // A path with no Windows folder in it is still upper-cased, which on a case-sensitive file
        // system names a different file.
        QTest::newRow("percorso linux in maiuscolo")
            << QStringLiteral("/usr/bin") << QStringLiteral("/usr/bin/gedit")
            << QStringLiteral("/USR/BIN/GEDIT");
    }
    void cartellaWindows() {
        QFETCH(QString, cartella);
        QFETCH(QString, exe);
        QFETCH(QString, atteso);
        Banco b;
        b.installazione.cartellaWindows = cartella;
        QCOMPARE(b.menu.PercorsoCartellaWindows(exe), atteso);
    }

    void sostituisci_data() {
        QTest::addColumn<QString>("trova");
        QTest::addColumn<QString>("con");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("senza maiuscole") << QStringLiteral("a") << QStringLiteral("b")
                                         << QStringLiteral("aAxa") << QStringLiteral("bbxb");
        // Search text and replacement differ only in case, so the text is left alone and does not
        // become %x%.
        QTest::newRow("uguali senza maiuscole") << QStringLiteral("%X%") << QStringLiteral("%x%")
                                                << QStringLiteral("%X%") << QStringLiteral("%X%");
        // The replacement contains the search text, so the search must go on after what was
        // inserted. Starting again from the beginning would find C:\WINDOWS inside C:\WINDOWS2
        // without end.
        QTest::newRow("inserito non ricercato")
            << QStringLiteral("C:\\WINDOWS") << QStringLiteral("C:\\WINDOWS2")
            << QStringLiteral("C:\\WINDOWS\\X;c:\\windows")
            << QStringLiteral("C:\\WINDOWS2\\X;C:\\WINDOWS2");
        QTest::newRow("cancella") << QStringLiteral(";") << QString() << QStringLiteral(";a;;b;")
                                  << QStringLiteral("ab");
    }
    void sostituisci() {
        QFETCH(QString, trova);
        QFETCH(QString, con);
        QFETCH(QString, testo);
        QFETCH(QString, atteso);
        // The text is changed in place through the last argument.
        MenuProgrammi::SostituisciTesto(trova, con, testo);
        QCOMPARE(testo, atteso);
    }

    void caricaLista() {
        Banco b;
        // The App Paths entry for "editor" points at the test folder, so the name resolves to this
        // real file, while /usr/bin/NOTEPAD.EXE is expected to be missing.
        const QString programma = b.dir.filePath(QStringLiteral("editor"));
        test::scriviFile(programma, "#!/bin/true\n");
        b.registro.scriviTesto(HKLM, appPath(QStringLiteral("IExplore.exe")),
                               QStringLiteral("Path"), QStringLiteral("/usr/lib/chromium;"));
        b.registro.scriviTesto(HKLM, appPath(QStringLiteral("editor")), QStringLiteral("Path"),
                               b.dir.path());
        b.stato.IDUtenteCorrente = 12;
        b.stato.VisualizzaMenuIEUtente = false;
        // The third field marks programs to start as soon as the list is loaded: here the browser
        // row and the second editor row.
        b.righe = {
            {QStringLiteral("Navigatore"), QStringLiteral("C:\\Programmi\\IExplore.exe"), true},
            {QStringLiteral("Editor"), QStringLiteral("editor"), false},
            {QStringLiteral("Blocco note"), QStringLiteral("c:\\windows\\notepad.exe"), false},
            {QStringLiteral("Editor subito"), QStringLiteral("editor"), true}};
        b.stato.ProgrammiAvviati = {QStringLiteral("vecchio")};
        b.menu.CaricaListaProgrammi();
        QCOMPARE(b.utenteChiesto, 12);
        // The old content is replaced by one resolved path for each row, in row order. Rows that
        // were not started are listed too, and the editor appears twice.
        QCOMPARE(b.stato.ProgrammiAvviati,
                 QStringList({QStringLiteral("/usr/lib/chromium/IExplore.exe"), programma,
                              QStringLiteral("/usr/bin/NOTEPAD.EXE"), programma}));
        QCOMPARE(b.menu.voci().size(), 4);
        QCOMPARE(b.menu.voci()[2].caption, QStringLiteral("Blocco note"));
        QCOMPARE(b.menu.voci()[2].tag, 2);
        QCOMPARE(b.menu.voci()[0].indiceImmagine, 0);
        QCOMPARE(b.menu.immagini()[0], MenuProgrammi::kIconaBrowser);
        QCOMPARE(b.menu.voci()[1].indiceImmagine, 1);
        QVERIFY(!b.menu.immagini()[1].isEmpty());
        // A program without an icon gets index -1, yet immagini still has four entries, so image
        // positions keep matching row positions.
        QCOMPARE(b.menu.voci()[2].indiceImmagine, -1);
        QCOMPARE(b.menu.immagini().size(), 4);
        // The two automatic programs started, the browser on the home page without menus.
        QCOMPARE(b.browser.aperture.size(), 1);
        QCOMPARE(b.browser.aperture[0].url, QStringLiteral("http://www.negozio.it/"));
        QVERIFY(!b.browser.aperture[0].mostraMenu);
        // The handle is read through a second TClientConfig on the same folder, so it must have
        // been stored there and not just kept in client.
        QCOMPARE(TClientConfig(b.dir.path()).MainHandle, 4242);
        QCOMPARE(b.processi.avviati, QStringList{programma});

        // A click takes the row's position. The message names only the last part of the resolved
        // path, hence the upper case.
        b.menu.PopupMenuitemclick(2);
        QCOMPARE(b.messaggi.testi(),
                 QStringList{QStringLiteral("NOTEPAD.EXE non è installato su questo computer.")});
        // The flag is changed after the list was loaded, so it has to be read at each click.
        b.stato.VisualizzaMenuIEUtente = true;
        b.menu.PopupMenuitemclick(0);
        QVERIFY(b.browser.aperture[1].mostraMenu);
        b.browser.fallisci = true;
        b.menu.PopupMenuitemclick(0);
        QCOMPARE(b.messaggi.testi().last(),
                 QStringLiteral("Errore durante l'avvio di Internet Explorer."));

        // A user without programs: empty menu, nothing to end at logout.
        b.righe.clear();
        b.menu.CaricaListaProgrammi();
        QVERIFY(b.menu.voci().isEmpty());
        QVERIFY(b.menu.immagini().isEmpty());
        QVERIFY(b.stato.ProgrammiAvviati.isEmpty());
    }

    void terminaProcesso_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("chiusureBrowser");
        QTest::addColumn<QString>("cercato");
        // The Internet Explorer name stands for the configured browser, so the process looked for
        // is chromium, the last part of installazione.browser. The name is matched without regard
        // to case, as the next row also shows.
        QTest::newRow("IExplore in maiuscolo")
            << QStringLiteral("IEXPLORE.EXE") << 1 << QStringLiteral("chromium");
        QTest::newRow("il browser configurato")
            << QStringLiteral("Chromium") << 1 << QStringLiteral("chromium");
        QTest::newRow("un altro programma")
            << QStringLiteral("gedit") << 0 << QStringLiteral("gedit");
    }
    void terminaProcesso() {
        QFETCH(QString, nome);
        QFETCH(int, chiusureBrowser);
        QFETCH(QString, cercato);
        Banco b;
        b.browser.attivo = true;
        // The browser rows return true and gedit returns false, although one process name is
        // looked for in each case.
        QCOMPARE(b.menu.TerminaProcesso(nome), chiusureBrowser == 1);
        QCOMPARE(b.browser.chiusure, chiusureBrowser);
        QCOMPARE(b.processi.terminati, QStringList{cercato});
        b.processi.esitoTermina = false;
        QVERIFY(!b.menu.TerminaProcesso(nome));
    }

    // Every logout wipes the customers' account, whatever ran: the browser (closed first, so
    // its files are there to be removed) or nothing at all.
    void ripulisciClienti_data() {
        QTest::addColumn<bool>("browserAperto");
        QTest::newRow("niente avviato") << false;
        QTest::newRow("browser aperto") << true;
    }
    void ripulisciClienti() {
        QFETCH(bool, browserAperto);
        Banco b;
        b.browser.attivo = browserAperto;
        bool browserChiusoPrima = false;
        // The order can be seen only from inside the wipe, so the hook notes at that moment
        // whether the browser is already closed. Checking after the call would pass even if the
        // wipe came first.
        b.processi.allaRipulitura = [&] { browserChiusoPrima = !b.browser.attivo; };
        b.menu.RipulisciClienti();
        QCOMPARE(b.processi.ripuliture, 1);
        QVERIFY(browserChiusoPrima);
        QVERIFY(b.processi.terminati.isEmpty());
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProgrammi)
#include "test_programmi.moc"
