/*
 * Checks how CriteriWindows locks a workstation down through registry values and puts them back. A
 * run goes through a fixed order: the current values are captured into the client settings and
 * saved, restrictions are applied at start and at login, and the browser and system values are
 * restored at close and at the end. Most tests use a registry kept in files inside a temporary
 * folder, all set up by Postazione. FakeRegistro takes its place where keys must be closed, writes
 * must fail or stored types are inspected.
 */
#include "config/IniFile.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "finti/FakeBrowser.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeRegistro.h"
#include "finti/FakeSystemInfo.h"
#include "lockdown/CriteriWindows.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/RegistroFile.h"
#include "support/Supporto.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zt;

namespace {
constexpr auto HKCU = RadiceRegistro::HKEY_CURRENT_USER;
constexpr auto HKLM = RadiceRegistro::HKEY_LOCAL_MACHINE;
using C = CriteriWindows;
// Differs from anything stored beforehand, so finding it as the start page proves that it came
// from the configuration.
const QString kHome = QStringLiteral("http://www.negozio.it/benvenuto");

// Each browser extension has its own subkey, and its "Default Visible" value is what gets
// captured, hidden and restored.
QString estensione(const QString& nome) {
    return C::kEstensioni + QLatin1Char('\\') + nome;
}
} // namespace

// A workstation: program folder with its settings file, shared settings, the two store files.
struct Postazione {
    // Stays the first member: the ones below build their paths from it during construction. Being
    // destroyed last, it also removes the folder only after the objects that use files in it are
    // gone.
    QTemporaryDir dir;
    CodePage codePage;
    FakeRegionalSettings regionali;
    FakeSystemInfo sistema;
    TConfig config =
        test::configDiProva(dir.filePath(QStringLiteral("archivi")), codePage, regionali, sistema);
    TClientConfig client{dir.path()};
    RegistroFile registro{dir.filePath(QStringLiteral("HKCU.reg")),
                          dir.filePath(QStringLiteral("HKLM.reg"))};
    Postazione() { config.HomePage = kHome; }
    // An empty optional means there is no such number, which the tests keep apart from a stored 0.
    std::optional<quint32> n(const QString& chiave, const QString& nome) {
        return registro.leggiDword(HKCU, chiave, nome);
    }
    // An absent value gives an empty optional, while a stored empty text gives an empty string.
    // Several checks below depend on that difference.
    std::optional<QString> t(const QString& chiave, const QString& nome) {
        return registro.leggiTesto(HKCU, chiave, nome);
    }
    // Loads the file again at each call, so it shows what was saved and not what is in memory. The
    // default text tells a missing entry from one that was saved empty.
    QString ie(const QString& voce, const QString& predefinito = QStringLiteral("<assente>")) {
        return IniFile::carica(client.percorsoFile())
            .leggi(QStringLiteral("IE"), voce, predefinito);
    }
};

class TestCriteri : public QObject {
    Q_OBJECT

private slots:
    // The drive number has one bit per allowed letter, from A in bit 0, while the policy has one
    // bit per hidden drive, so the mask is its complement. Allowing only C is 4, which gives
    // FFFFFFFB; A to Z is 67108863, or 03FFFFFF, which gives FC000000. The u suffixes are needed
    // because QtTest wants the value to have exactly the column's type.
    void login_data() {
        QTest::addColumn<bool>("barra");
        QTest::addColumn<qint32>("drive");
        QTest::addColumn<quint32>("maschera");
        QTest::addColumn<quint32>("barraNascosta");
        QTest::newRow("solo C, con barra") << true << 4 << 0xFFFFFFFBu << 0u;
        QTest::newRow("nessun drive, senza barra") << false << 0 << 0xFFFFFFFFu << 1u;
        QTest::newRow("solo A") << false << 1 << 0xFFFFFFFEu << 1u;
        QTest::newRow("da A a Z") << true << 67108863 << 0xFC000000u << 0u;
        QTest::newRow("tutti i bit") << true << -1 << 0u << 0u;
    }
    void login() {
        QFETCH(bool, barra);
        QFETCH(qint32, drive);
        QFETCH(quint32, maschera);
        QFETCH(quint32, barraNascosta);
        Postazione p;
        // Starts visible, so the "No" at the end can only come from the restrictions.
        p.registro.scriviTesto(HKLM, estensione(QStringLiteral("{EXT-1}")),
                               QStringLiteral("Default Visible"), QStringLiteral("Yes"));
        C criteri(p.registro, p.client, p.config, 6);
        criteri.ApplicaRestrizioniBrowser(barra);
        criteri.ImpostaDriveAbilitati(drive);
        QCOMPARE(p.n(C::kRestrizioniBarre, QStringLiteral("NoToolBarOptions")), 1u);
        QCOMPARE(p.n(C::kRestrizioniBarre, QStringLiteral("NoLinksBar")), 0u);
        // The policies are worded as prohibitions: an address bar that is wanted is stored as 0, a
        // hidden one as 1.
        QCOMPARE(p.n(C::kRestrizioniBarre, QStringLiteral("NoAddressBar")), barraNascosta);
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoDrives")), maschera);
        // The same mask goes into both values, so a drive that is hidden is also blocked from
        // being opened.
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoViewOnDrive")), maschera);
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("SpecifyDefaultButtons")), 1u);
        for (const QString& pulsante : C::kPulsantiBarra)
            QCOMPARE(p.n(C::kExplorer, pulsante), 2u);
        QCOMPARE(p.t(C::kBrowserMain, QStringLiteral("Start Page")), kHome);
        QCOMPARE(p.t(C::kBrowserBarre, QStringLiteral("LinksFolderName")),
                 QStringLiteral("Preferiti"));
        QCOMPARE(p.t(C::kCartelleShell, QStringLiteral("Favorites")),
                 p.dir.path() + QStringLiteral("/Preferiti"));
        // Read back in another case on purpose: registry key and value names do not depend on it.
        QCOMPARE(p.registro.leggiTesto(HKLM, estensione(QStringLiteral("{ext-1}")),
                                       QStringLiteral("default visible")),
                 QStringLiteral("No"));
    }

    // The browser gets at login the look the store's policy values describe, without reading
    // the store.
    void aspettoAlBrowser_data() {
        QTest::addColumn<bool>("barra");
        QTest::newRow("con barra degli indirizzi") << true;
        QTest::newRow("senza barra degli indirizzi") << false;
    }
    void aspettoAlBrowser() {
        QFETCH(bool, barra);
        Postazione p;
        FakeBrowser browser;
        // Each field starts different from what is expected, so one that is not passed on makes
        // the test fail.
        browser.aspetto = {QStringLiteral("http://prima/"), false, !barra};
        C criteri(p.registro, p.client, p.config, 6);
        // The browser must be connected before the restrictions are applied, since it receives its
        // look during that call.
        criteri.collega(browser);
        criteri.ApplicaRestrizioniBrowser(barra);
        QCOMPARE(browser.aspetto.barraIndirizzi,
                 p.n(C::kRestrizioniBarre, QStringLiteral("NoAddressBar")) == 0u);
        QCOMPARE(browser.aspetto.barraPreferiti,
                 p.n(C::kRestrizioniBarre, QStringLiteral("NoLinksBar")) == 0u);
        QCOMPARE(browser.aspetto.paginaIniziale,
                 p.t(C::kBrowserMain, QStringLiteral("Start Page")).value_or(QString()));
        // The checks above only show that browser and store agree. This one compares with fixed
        // values, so the two cannot be wrong in the same way unnoticed.
        QCOMPARE(browser.aspetto, (AspettoBrowser{kHome, true, barra}));
    }

    // Only version 5 gets NoClose and NoLogOff. An unknown version, -1, is treated like the newer
    // one and leaves them alone.
    void versione_data() {
        QTest::addColumn<int>("versione");
        QTest::addColumn<bool>("scritti");
        QTest::newRow("Windows 2000") << 5 << true;
        QTest::newRow("Windows XP") << 6 << false;
        QTest::newRow("sconosciuta") << -1 << false;
    }
    void versione() {
        QFETCH(int, versione);
        QFETCH(bool, scritti);
        Postazione p;
        // Two different numbers that no restriction writes, so a restore that swaps them or leaves
        // the 1 in place is noticed.
        p.client.NoClose = 7;
        p.client.NoLogOff = 8;
        C criteri(p.registro, p.client, p.config, versione);
        criteri.ApplicaRestrizioniSistema();
        // Where the values must not be written the expected result is an absent value, not a 0.
        const auto atteso = [&](quint32 v) { return scritti ? std::optional(v) : std::nullopt; };
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoClose")), atteso(1));
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoLogOff")), atteso(1));
        // From here to DisableTaskMgr the expected values are the same for every version.
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoRun")), 1u);
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoDriveTypeAutorun")), 253u);
        QCOMPARE(p.n(C::kDialoghiFile, QStringLiteral("NoFileMRU")), 1u);
        QCOMPARE(p.n(C::kSistema, QStringLiteral("DisableTaskMgr")), 1u);
        criteri.RipristinaImpostazioniSistema();
        // On the other versions the restore must not create the two values either, even though the
        // settings hold 7 and 8 for them.
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoClose")),
                 scritti ? std::optional(7u) : std::nullopt);
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoLogOff")),
                 scritti ? std::optional(8u) : std::nullopt);
    }

    // Capture, start, login, close and end of one run on a workstation with its own values.
    void cicloCompleto() {
        Postazione p;
        auto& r = p.registro;
        // The starting values mix good ones with a text where a number belongs, a number where a
        // text belongs, and three extensions: one with text, one without the value and one with a
        // number.
        r.scriviDword(HKCU, C::kExplorer, QStringLiteral("NoFileUrl"), 3);
        r.scriviTesto(HKCU, C::kSistema, QStringLiteral("DisableTaskMgr"), QStringLiteral("x"));
        r.scriviDword(HKCU, C::kRestrizioniBarre, QStringLiteral("NoAddressBar"), 5);
        r.scriviTesto(HKCU, C::kCartelleShell, QStringLiteral("Favorites"),
                      QStringLiteral("%USERPROFILE%\\Favorites"), true);
        r.scriviDword(HKCU, C::kBrowserBarre, QStringLiteral("LinksFolderName"), 9);
        r.scriviTesto(HKLM, estensione(QStringLiteral("{Con-Testo}")),
                      QStringLiteral("Default Visible"), QStringLiteral("yes"));
        r.scriviTesto(HKLM, estensione(QStringLiteral("{Senza-Valore}")), QStringLiteral("Altro"),
                      QStringLiteral("z"));
        r.scriviDword(HKLM, estensione(QStringLiteral("{Numero}")),
                      QStringLiteral("Default Visible"), 1);

        C criteri(r, p.client, p.config, 6);
        // Capturing fills the client settings in memory and Salva then writes them to the file, so
        // both must come before any restriction. Captured later, the restrictions themselves would
        // be taken for the customer's own values.
        criteri.SalvaImpostazioniWindows();
        p.client.Salva();
        // Captured, and the missing or mistyped numbers written as 0.
        QCOMPARE(p.client.NoFileUrl, 3);
        QCOMPARE(p.client.NoRun, 0);
        // Capturing is not a pure read: a missing or mistyped number is also written to the
        // registry as its default.
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoRun")), 0u);
        QCOMPARE(p.n(C::kSistema, QStringLiteral("DisableTaskMgr")), 0u);
        QCOMPARE(p.client.NoAddressBar, 5);
        QCOMPARE(p.client.StartPage, QString());
        // A missing text, in contrast, is captured as empty and not created.
        QCOMPARE(p.t(C::kBrowserMain, QStringLiteral("Start Page")), std::nullopt);
        QCOMPARE(p.client.Favorites, QStringLiteral("%USERPROFILE%\\Favorites"));
        QCOMPARE(p.client.LinksFolderName, QString());
        // A number found where a text belongs is replaced with the default text, here an empty
        // one.
        QCOMPARE(p.t(C::kBrowserBarre, QStringLiteral("LinksFolderName")), QString());
        QCOMPARE(p.ie(QStringLiteral("{Con-Testo}")), QStringLiteral("yes"));
        // Without the value the extension still gets an entry, an empty one. The one holding a
        // number gets none, and that decides how each is restored below.
        QCOMPARE(p.ie(QStringLiteral("{Senza-Valore}")), QString());
        QCOMPARE(p.ie(QStringLiteral("{Numero}")), QStringLiteral("<assente>"));
        // A second object reads the file from disk, which proves the captured number was saved and
        // not just kept in memory.
        QCOMPARE(TClientConfig(p.dir.path()).NoFileUrl, 3);

        criteri.ApplicaRestrizioniSistema();
        criteri.ApplicaRestrizioniBrowser(false);
        criteri.ImpostaDriveAbilitati(4);
        // An extension that appears after the capture has no entry in the settings file.
        r.scriviTesto(HKLM, estensione(QStringLiteral("{Nuova}")),
                      QStringLiteral("Default Visible"), QStringLiteral("No"));

        criteri.RipristinaImpostazioniBrowser();
        QCOMPARE(p.n(C::kRestrizioniBarre, QStringLiteral("NoAddressBar")), 5u);
        QCOMPARE(p.n(C::kRestrizioniBarre, QStringLiteral("NoToolBarOptions")), 0u);
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("SpecifyDefaultButtons")), 0u);
        // The button values stay at 2 after the close; it is SpecifyDefaultButtons, back at 0
        // above, that is restored.
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("Btn_PrintPreview")), 2u);
        // Absent before the run, the start page is now present and empty, because the captured
        // empty text is written back.
        QCOMPARE(p.t(C::kBrowserMain, QStringLiteral("Start Page")), QString());
        QCOMPARE(p.t(C::kCartelleShell, QStringLiteral("Favorites")),
                 QStringLiteral("%USERPROFILE%\\Favorites"));
        // The text returns unchanged but is stored as plain text, although it was set up as
        // expandable.
        QCOMPARE(r.tipo(HKCU, C::kCartelleShell, QStringLiteral("Favorites")), TipoValore::Testo);
        // Never an empty links folder name: the current one stays.
        QCOMPARE(p.t(C::kBrowserBarre, QStringLiteral("LinksFolderName")),
                 QStringLiteral("Preferiti"));
        const auto visibile = [&](const char* ext) {
            return r.leggiTesto(HKLM, estensione(QString::fromLatin1(ext)),
                                QStringLiteral("Default Visible"));
        };
        QCOMPARE(visibile("{Con-Testo}"), QStringLiteral("yes"));
        QCOMPARE(visibile("{Senza-Valore}"), QString());
        // With no entry in the settings file the extension becomes visible again by default. The
        // same rule covers the one added during the run.
        QCOMPARE(visibile("{Numero}"), QStringLiteral("Yes"));
        QCOMPARE(visibile("{Nuova}"), QStringLiteral("Yes"));

        criteri.RipristinaImpostazioniSistema();
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoFileUrl")), 3u);
        // The captured default comes back, so a value that did not exist at the start ends as 0
        // and not as absent.
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoRun")), 0u);
        // Never captured: the settings file's values (its defaults here).
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoDriveTypeAutorun")), 145u);
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoDrives")), 0u);
        QCOMPARE(p.n(C::kExplorer, QStringLiteral("NoFolderOptions")), 0u);
        QCOMPARE(p.n(C::kDialoghiFile, QStringLiteral("NoPlacesBar")), 0u);
    }

    // Each row gives the state of one value, what the two readers return for it and the type found
    // in the store afterwards. A number that is missing or mistyped is replaced by the default,
    // 42. A missing text returns an empty string, not the default, and creates nothing. A closed
    // key gives the default and is left as it was.
    void letture_data() {
        QTest::addColumn<int>("stato"); // 0 missing, 1 number 9, 2 text, 3 expandable, 4 closed
        QTest::addColumn<qint32>("intero");
        QTest::addColumn<int>("tipoDopoIntero");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("tipoDopoTesto");
        const int dw = int(TipoValore::Dword), sz = int(TipoValore::Testo),
                  ex = int(TipoValore::TestoEspandibile), no = int(TipoValore::Nessuno);
        QTest::newRow("mancante") << 0 << 42 << dw << QString() << no;
        QTest::newRow("numero") << 1 << 9 << dw << QStringLiteral("def") << sz;
        QTest::newRow("testo") << 2 << 42 << dw << QStringLiteral("t") << sz;
        QTest::newRow("testo espandibile") << 3 << 42 << dw << QStringLiteral("%X%") << ex;
        QTest::newRow("chiave chiusa") << 4 << 42 << no << QStringLiteral("def") << no;
    }
    void letture() {
        QFETCH(int, stato);
        QFETCH(qint32, intero);
        QFETCH(int, tipoDopoIntero);
        QFETCH(QString, testo);
        QFETCH(int, tipoDopoTesto);
        const QString k = QStringLiteral("Software\\Prova");
        // State 0 matches none of the conditions, so the store stays empty. The value is stored as
        // N and later read as n, which again tests names in another case.
        const auto prepara = [&](FakeRegistro& r) {
            if (stato == 1)
                r.scriviDword(HKCU, k, QStringLiteral("N"), 9);
            if (stato == 2)
                r.scriviTesto(HKCU, k, QStringLiteral("N"), QStringLiteral("t"));
            if (stato == 3)
                r.scriviTesto(HKCU, k, QStringLiteral("N"), QStringLiteral("%X%"), true);
            if (stato == 4)
                r.nega(HKCU, k);
        };
        // Looks straight into the stored content, because reading through CriteriWindows could
        // change the type being checked.
        const auto tipo = [&](FakeRegistro& r) {
            const auto* v = r.contenuto(HKCU).valore(k, QStringLiteral("n"));
            return int(v ? v->tipo : TipoValore::Nessuno);
        };
        Postazione p;
        // Each reader gets a store of its own: reading the number can write the default, and the
        // text reader would then find that instead of the prepared state.
        FakeRegistro perIntero, perTesto;
        prepara(perIntero);
        prepara(perTesto);
        QCOMPARE(C(perIntero, p.client, p.config, 6).LeggiValoreIntero(k, QStringLiteral("n"), 42),
                 intero);
        QCOMPARE(tipo(perIntero), tipoDopoIntero);
        QCOMPARE(C(perTesto, p.client, p.config, 6)
                     .LeggiValoreTesto(k, QStringLiteral("n"), QStringLiteral("def")),
                 testo);
        QCOMPARE(tipo(perTesto), tipoDopoTesto);
    }

    // A damaged user store is closed: every step skips its keys and the file keeps its bytes.
    void registroDanneggiato() {
        Postazione p;
        const QString hkcu = p.dir.filePath(QStringLiteral("rotto.reg"));
        // The key line lacks its closing bracket, so the file cannot be parsed even though the
        // rest looks ordinary.
        const QByteArray rotto =
            "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\r\n\"NoRun\"=dword:1\r\n";
        test::scriviFile(hkcu, rotto);
        FakeMessaggi messaggi;
        RegistroFile registro(hkcu, p.dir.filePath(QStringLiteral("HKLM.reg")), &messaggi);
        // Version 5 also takes in the steps for NoClose and NoLogOff, which the other versions
        // skip.
        C criteri(registro, p.client, p.config, 5);
        // A value other than the default, so the 0 below shows that the capture replaced it.
        p.client.NoRun = 9;
        criteri.SalvaImpostazioniWindows();
        QCOMPARE(p.client.NoRun, 0); // the default, nothing written
        criteri.ApplicaRestrizioniSistema();
        criteri.ApplicaRestrizioniBrowser(true);
        criteri.ImpostaDriveAbilitati(4);
        criteri.RipristinaImpostazioniBrowser();
        criteri.RipristinaImpostazioniSistema();
        QCOMPARE(test::leggiFile(hkcu), rotto);
        // The damage is reported once for the whole run, not again at each step that skips a key.
        QCOMPARE(messaggi.voci.size(), size_t(1));
    }

    void senzaDiritti() {
        Postazione p;
        FakeRegistro r;
        r.scriviTesto(HKLM, estensione(QStringLiteral("{E}")), QStringLiteral("Default Visible"),
                      QStringLiteral("Yes"));
        // An empty path closes the whole machine root, while the next line closes a single key of
        // the user root.
        r.nega(HKLM, QString());
        r.nega(HKCU, C::kRestrizioniBarre);
        C criteri(r, p.client, p.config, 6);
        criteri.SalvaImpostazioniWindows();
        criteri.ApplicaRestrizioniBrowser(true);
        // The extensions could not be listed, so no entry was saved for this one; it also keeps
        // its "Yes", because it could not be hidden.
        QCOMPARE(p.ie(QStringLiteral("{E}")), QStringLiteral("<assente>"));
        QCOMPARE(
            r.testo(HKLM, estensione(QStringLiteral("{E}")), QStringLiteral("Default Visible")),
            QStringLiteral("Yes"));
        QCOMPARE(r.dword(HKCU, C::kRestrizioniBarre, QStringLiteral("NoAddressBar")), std::nullopt);
        // A closed key stops only its own values. The others in the same call are still written.
        QCOMPARE(r.dword(HKCU, C::kExplorer, QStringLiteral("SpecifyDefaultButtons")), 1u);
        // The close skips the settings save together with the closed key's values.
        p.client.NoRun = 77;
        criteri.RipristinaImpostazioniBrowser();
        // The file is read by a new object. Had the close saved the settings, it would find the 77
        // set in memory.
        QCOMPARE(TClientConfig(p.dir.path()).NoRun, 0);
        QCOMPARE(r.dword(HKCU, C::kExplorer, QStringLiteral("SpecifyDefaultButtons")), 0u);
        // A write that fails on an opened key reaches the caller.
        r.fallisciScritture = true;
        // A denied key is skipped quietly, but a failed write on a key that did open is thrown as
        // ErroreRegistro, so the caller learns that the restriction is not in force.
        QVERIFY_THROWS_EXCEPTION(ErroreRegistro, criteri.ImpostaDriveAbilitati(4));
    }
};

// No window is ever created, since the browser is a fake, so the test needs no display.
QTEST_GUILESS_MAIN(TestCriteri)
#include "test_criteri.moc"
