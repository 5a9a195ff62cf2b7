/*
 * Tests how settings read from INI files fall back to defaults, convert and get saved. TConfig
 * covers the shop's values and its password coding, TClientConfig the values a client also writes
 * back, and Installazione the installation file, which refuses bad content instead of replacing
 * it. The tests that need a file write its text into a temporary folder, build the object on it
 * and compare public fields. Qt Test calls a slot ending in _data first and then its partner once
 * per row. The code page and the two fakes belong to the one fixture object, so the slots share
 * them.
 */
#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "support/Supporto.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zt;

namespace {
// The coding key of every TConfig built here, 28 letters long. The cipher text D8CA expected
// further down depends on its first two letters, w and h, so another key needs new values there.
const QString kChiave = QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP");
}

class TestImpostazioni : public QObject {
    Q_OBJECT
    CodePage m_cp;
    FakeRegionalSettings m_reg;
    FakeSystemInfo m_sys;
    // Builds a fresh TConfig on the given folder, with pelorinx as the default password. The code
    // page and the fakes are members, so they outlive the returned object, which the calling slot
    // destroys when it ends.
    std::unique_ptr<TConfig> config(const QString& cartella) {
        return std::make_unique<TConfig>(cartella, QStringLiteral("pelorinx"), kChiave, m_cp, m_reg,
                                         m_sys);
    }
private slots:
    void configPredefinita();
    void configLetta_data();
    void configLetta();
    void cifraturaAndataRitorno_data();
    void cifraturaAndataRitorno();
    void decifraturaCasiLimite_data();
    void decifraturaCasiLimite();
    void clientPredefinito();
    void clientSalvaOrdineEConserva();
    void clientCaricaScartaModifiche();
    void clientSalvaNonScrivibile();
    void installazione_data();
    void installazione();
    void installazioneStandard();
};

// The folder does not exist, so there is no INI file to read: construction must still succeed and
// leave these defaults. The rows of configLetta_data rely on them, since text that is no valid
// number falls back to the same values.
void TestImpostazioni::configPredefinita() {
    QTemporaryDir dir;
    const auto c = config(dir.filePath(QStringLiteral("non esiste")));
    QCOMPARE(c->DisconnessioneCreditoEsaurito, true);
    QCOMPARE(c->NavigazioneGratis, false);
    QCOMPARE(c->AdminPassword, QStringLiteral("pelorinx"));
    QCOMPARE(c->HomePage, QStringLiteral("about:blank"));
    QCOMPARE(c->CostoOrario, 3.0);
    QCOMPARE(c->AddebitoAllaConnessione, 0.0);
    QCOMPARE(c->NomeHostServer, QStringLiteral("localhost"));
    QCOMPARE(c->DisconnectMinutes, 5);
    QCOMPARE(c->MinutiAvvisoCredito, 5);
}

// Each row gives one INI line, the field it affects and that field's value as text. Text lets one
// column serve strings, numbers and flags: true is "1" and 3.0 is "3".
void TestImpostazioni::configLetta_data() {
    QTest::addColumn<QByteArray>("riga");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("password vuota") << QByteArray("AdminPassword=") << "AdminPassword"
                                    << "";
    // The decimal separator in these tests is the comma, so 1.50 is no number and the default 3
    // comes back; it must not become 1.5 or 150.
    QTest::newRow("costo col punto") << QByteArray("CostoOrario=1.50") << "CostoOrario"
                                     << "3";
    QTest::newRow("costo con la virgola") << QByteArray("CostoOrario=1,50") << "CostoOrario"
                                          << "1.5";
    // Flags take numbers, not words: True is no integer, so the default false stands, while 1 and
    // even -3 in the next rows count as true.
    QTest::newRow("gratis True") << QByteArray("NavigazioneGratis=True") << "NavigazioneGratis"
                                 << "0";
    QTest::newRow("gratis 1") << QByteArray("NavigazioneGratis=1") << "NavigazioneGratis"
                              << "1";
    QTest::newRow("gratis -3") << QByteArray("NavigazioneGratis=-3") << "NavigazioneGratis"
                               << "1";
    QTest::newRow("disconnessione 0")
        << QByteArray("DisconnessioneCreditoEsaurito=0") << "DisconnessioneCreditoEsaurito"
        << "0";
    QTest::newRow("minuti lettere") << QByteArray("DisconnectMinutes=dieci") << "DisconnectMinutes"
                                    << "5";
    QTest::newRow("minuti hex") << QByteArray("DisconnectMinutes=$0A") << "DisconnectMinutes"
                                << "10";
    QTest::newRow("avviso credito") << QByteArray("MinutiAvvisoCredito=10") << "MinutiAvvisoCredito"
                                    << "10";
    // Zero is a setting of its own and must survive. Taken for a missing value, it would bring
    // back the default 5, as the letters in the next row do.
    QTest::newRow("avviso credito spento")
        << QByteArray("MinutiAvvisoCredito=0") << "MinutiAvvisoCredito"
        << "0";
    QTest::newRow("avviso credito lettere")
        << QByteArray("MinutiAvvisoCredito=molti") << "MinutiAvvisoCredito"
        << "5";
    QTest::newRow("host") << QByteArray("NomeHostServer=cassa") << "NomeHostServer"
                          << "cassa";
    QTest::newRow("addebito") << QByteArray("AddebitoAllaConnessione=0,5")
                              << "AddebitoAllaConnessione"
                              << "0.5";
}

void TestImpostazioni::configLetta() {
    QFETCH(QByteArray, riga);
    QFETCH(QString, campo);
    QFETCH(QString, atteso);
    QTemporaryDir dir;
    // [Altro] holds a decoy cost of 9 ahead of the real section. No row expects 9, so a reader
    // that ignored section names would fail the cost rows.
    test::scriviFile(dir.filePath(QStringLiteral("ZentorivalExplorer.ini")),
                     "[Altro]\r\nCostoOrario=9\r\n[Varie]\r\n" + riga + "\r\n");
    const auto c = config(dir.path());
    // QString::number turns a bool into "1" or "0". A name absent from this map gives a null
    // string, so a row for another field needs an entry here too.
    const QMap<QString, QString> valori{
        {QStringLiteral("AdminPassword"), c->AdminPassword},
        {QStringLiteral("CostoOrario"), QString::number(c->CostoOrario)},
        {QStringLiteral("NavigazioneGratis"), QString::number(c->NavigazioneGratis)},
        {QStringLiteral("DisconnessioneCreditoEsaurito"),
         QString::number(c->DisconnessioneCreditoEsaurito)},
        {QStringLiteral("DisconnectMinutes"), QString::number(c->DisconnectMinutes)},
        {QStringLiteral("MinutiAvvisoCredito"), QString::number(c->MinutiAvvisoCredito)},
        {QStringLiteral("NomeHostServer"), c->NomeHostServer},
        {QStringLiteral("AddebitoAllaConnessione"), QString::number(c->AddebitoAllaConnessione)},
    };
    QCOMPARE(valori.value(campo), atteso);
}

// The row of 36 characters is longer than the 28-letter key, so it covers positions past the key's
// end. Accents and the euro sign cover text outside ASCII.
void TestImpostazioni::cifraturaAndataRitorno_data() {
    QTest::addColumn<QString>("testo");
    QTest::newRow("vuota") << "";
    QTest::newRow("standard") << "pelorinx";
    QTest::newRow("accenti") << QStringLiteral("però è già più");
    QTest::newRow("oltre 28 caratteri") << "abcdefghijklmnopqrstuvwxyz0123456789";
    QTest::newRow("simboli") << "€ 1,50 ;=[]";
}

void TestImpostazioni::cifraturaAndataRitorno() {
    QFETCH(QString, testo);
    const auto c = config(QStringLiteral("/non/esiste"));
    const QString cifrato = c->CodificaPassword(testo);
    // Each character must become one code page byte, written as two hex digits: the 8 letters of
    // pelorinx give 16. UTF-8 would break this, as the euro sign alone takes three bytes there.
    QCOMPARE(cifrato.size(), testo.size() * 2);
    QCOMPARE(cifrato, cifrato.toUpper());
    QCOMPARE(c->DecodificaPassword(cifrato), testo);
}

// Decoding takes hex digits in pairs, in either case. A digit without a partner is dropped: D8CA7
// reads as D8CA, and a lone D gives an empty text, without an error.
void TestImpostazioni::decifraturaCasiLimite_data() {
    QTest::addColumn<QString>("cifrato");
    QTest::addColumn<QString>("atteso");
    // 'a' (97) + 'w' (119) = 216 = D8; 'b' (98) + 'h' (104) = 202 = CA.
    QTest::newRow("maiuscole") << "D8CA"
                               << "ab";
    QTest::newRow("minuscole") << "d8ca"
                               << "ab";
    QTest::newRow("lunghezza dispari") << "D8CA7"
                                       << "ab";
    QTest::newRow("un solo carattere") << "D"
                                       << "";
}

void TestImpostazioni::decifraturaCasiLimite() {
    QFETCH(QString, cifrato);
    QFETCH(QString, atteso);
    const auto c = config(QStringLiteral("/non/esiste"));
    // Pins the exact cipher text, which a round trip cannot do: coding and decoding could change
    // together and still agree, while passwords coded earlier would no longer decode.
    QCOMPARE(c->CodificaPassword(QStringLiteral("ab")), QStringLiteral("D8CA"));
    QCOMPARE(c->DecodificaPassword(cifrato), atteso);
}

void TestImpostazioni::clientPredefinito() {
    QTemporaryDir dir;
    const TClientConfig c(dir.path());
    QCOMPARE(c.PercorsoArchivi,
             QStringLiteral("/srv/zentorival/shared/Archivi Zentorival Explorer"));
    QCOMPARE(c.IDUtenteCorrente, 0);
    QCOMPARE(c.IDSessioneCorrente, 0);
    QCOMPARE(c.MainHandle, 0);
    QCOMPARE(c.NoDriveTypeAutorun, 145);
    QCOMPARE(c.NoDrives, 0);
    QCOMPARE(c.StartPage, QStringLiteral("about:blank"));
    QVERIFY(c.DominioCorrente.isEmpty() && c.Favorites.isEmpty() && c.LinksFolderName.isEmpty());
}

// A first Salva writes the full list of keys in a fixed order with CR LF line ends; a later one
// over an existing file changes values in place and keeps the lines it does not know.
void TestImpostazioni::clientSalvaOrdineEConserva() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ClientZentorivalExplorer.ini"));
    TClientConfig c(dir.path());
    c.PercorsoArchivi = QStringLiteral("/mnt/archivi");
    c.NoDrives = 4;
    c.Salva();
    // Apart from the two fields set above, these are the defaults, and empty strings are written
    // too. The comparison is byte for byte, so a new saved field or another order means changing
    // this text.
    const QByteArray atteso =
        "[Varie]\r\nPercorsoArchivi=/mnt/archivi\r\nDominioCorrente=\r\nIDUtenteCorrente=0\r\n"
        "IDSessioneCorrente=0\r\nMainHandle=0\r\n[IE]\r\nNoFolderOptions=0\r\nNoNetHood=0\r\n"
        "NoControlPanel=0\r\nNoViewContextMenu=0\r\nNoPlacesBar=0\r\nNoFileMRU=0\r\nNoDrives=4\r\n"
        "NoViewOnDrive=0\r\nNoDriveTypeAutorun=145\r\nNoToolBarOptions=0\r\nNoAddressBar=0\r\n"
        "NoToolBar=0\r\nNoLinksBar=0\r\nDisableChangePassword=0\r\nDisableLockWorkstation=0\r\n"
        "DisableTaskMgr=0\r\nNoFileUrl=0\r\nNoRun=0\r\nNoClose=0\r\nNoLogOff=0\r\n"
        "StartPage=about:blank\r\nFavorites=\r\nLinksFolderName=\r\n";
    QCOMPARE(test::leggiFile(file), atteso);

    // Extension keys and other sections stay where they were.
    QByteArray conEstensioni = atteso;
    // The foreign key goes at the top of [IE], ahead of the known ones, so a save that rebuilt the
    // section from its own list would lose or move it.
    conEstensioni.replace("NoFolderOptions=0\r\n", "{AAAA-BBBB}=yes\r\nNoFolderOptions=0\r\n");
    conEstensioni.append("[Mio]\r\nX=1\r\n");
    test::scriviFile(file, conEstensioni);
    TClientConfig d(dir.path());
    QCOMPARE(d.NoDrives, 4);
    QVERIFY(d.DominioCorrente.isEmpty());
    d.IDSessioneCorrente = 77;
    d.Salva();
    QByteArray dopo = conEstensioni;
    dopo.replace("IDSessioneCorrente=0", "IDSessioneCorrente=77");
    QCOMPARE(test::leggiFile(file), dopo);
}

void TestImpostazioni::clientCaricaScartaModifiche() {
    QTemporaryDir dir;
    // These lines end in a bare LF, which must load as well. Neither abc nor an empty value is an
    // integer, so those two fields take their defaults, 0 and 145.
    test::scriviFile(dir.filePath(QStringLiteral("ClientZentorivalExplorer.ini")),
                     "[Varie]\nPercorsoArchivi=/su/disco\nIDUtenteCorrente=abc\n[IE]\n"
                     "NoDriveTypeAutorun=\n");
    TClientConfig c(dir.path());
    QCOMPARE(c.IDUtenteCorrente, 0);
    QCOMPARE(c.NoDriveTypeAutorun, 145);
    c.PercorsoArchivi = QStringLiteral("/in/memoria");
    // Carica reads the file again, so the path set only in memory gives way to the one on disk.
    c.Carica();
    QCOMPARE(c.PercorsoArchivi, QStringLiteral("/su/disco"));
}

void TestImpostazioni::clientSalvaNonScrivibile() {
    // Nobody can create files or folders under /proc, not even root, so the save fails whichever
    // account runs the tests. The constructor itself must not throw.
    TClientConfig c(QStringLiteral("/proc/non-scrivibile"));
    QVERIFY_THROWS_EXCEPTION(std::exception, c.Salva());
}

// An empty errore means the text must load; otherwise it is a fragment the exception's message
// must contain. Each bad row spoils one thing in buono, which loads as it stands.
void TestImpostazioni::installazione_data() {
    QTest::addColumn<QByteArray>("contenuto");
    QTest::addColumn<QString>("errore");
    const QByteArray buono =
        "[Installazione]\nPasswordArchivio=a\nPasswordPredefinita=b\n"
        "ChiaveCodifica=whFrGHOvIO7iWo1eJqfIscpTJXgP\nCodiceAccessoCarta=A5C3E1\n";
    QTest::newRow("completo") << buono << "";
    QTest::newRow("manca la chiave")
        << QByteArray(buono).replace("ChiaveCodifica=whFrGHOvIO7iWo1eJqfIscpTJXgP\n", "")
        << "manca ChiaveCodifica";
    QTest::newRow("chiave corta") << QByteArray(buono).replace("XgP", "") << "28 lettere";
    QTest::newRow("codice carta non esadecimale")
        << QByteArray(buono).replace("A5C3E1", "A5C3") << "tre byte";
    QTest::newRow("code page sconosciuta") << buono + "[Piattaforma]\nCodePage=nessuna-123\n"
                                           << "code page";
    QTest::newRow("motore sconosciuto") << buono + "[Archivio]\nMotore=oracle\n"
                                        << "sqlite o postgresql";
    QTest::newRow("porta fuori intervallo")
        << buono + "[Archivio]\nMotore=postgresql\nPorta=70000\n"
        << "da 1 a 65535";
    // The pooler's port, unlike the server's, may be 0, so the row needs a negative number to be
    // refused.
    QTest::newRow("porta del pooler negativa")
        << buono + "[Archivio]\nMotore=postgresql\nPortaPooler=-1\n"
        << "0 o un numero da 1 a 65535";
    // No Motore is given, so the engine is SQLite, and the value is still refused: its check does
    // not wait for postgresql.
    QTest::newRow("sicurezza sconosciuta") << buono + "[Archivio]\nSicurezza=disable\n"
                                           << "prefer, require o verify-full";
    // Without a section header of its own, this line falls into [Installazione], the section still
    // open at the end of buono. Its 64 digits mix upper and lower case, and both must be accepted.
    const QByteArray chiave(
        "ChiaveNegozio=00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF\n");
    QTest::newRow("chiave del negozio") << buono + chiave << "";
    QTest::newRow("chiave del negozio vuota") << buono + "ChiaveNegozio=\n"
                                              << "";
    QTest::newRow("chiave del negozio corta")
        << buono + QByteArray(chiave).replace("FF\n", "\n") << "64 cifre esadecimali";
    // The length stays 64, so this row fails on the letter g, where the row before it fails on
    // having 62 digits.
    QTest::newRow("chiave del negozio non esadecimale")
        << buono + QByteArray(chiave).replace("00", "0g") << "64 cifre esadecimali";
}

void TestImpostazioni::installazione() {
    QFETCH(QByteArray, contenuto);
    QFETCH(QString, errore);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("installazione.ini"));
    test::scriviFile(file, contenuto);
    if (errore.isEmpty()) {
        const Installazione i = Installazione::carica(file);
        QCOMPARE(i.codiceAccessoCarta, QByteArray("\xA5\xC3\xE1"));
        QCOMPARE(i.versioneWindows, 6);
        QCOMPARE(i.radiceRete, QStringLiteral("/net"));
        // Without [Archivio] the archive is the SQLite file, as always.
        QVERIFY(i.archivio.motore == ImpostazioniArchivio::Motore::SQLite);
        // The shop key when it is there; without it, none (the link's older bytes).
        QCOMPARE(
            i.chiaveNegozio.toHex(),
            contenuto.contains("ChiaveNegozio=0")
                ? QByteArray("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")
                : QByteArray());
        return;
    }
    try {
        Installazione::carica(file);
        // Reached only when the load succeeds. An exception of another type is not caught below
        // and fails the test as well.
        QFAIL("no error");
    } catch (const ErroreInstallazione& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(errore), e.what());
    }
}

void TestImpostazioni::installazioneStandard() {
    const Installazione i = Installazione::carica(test::installazioneStandard());
    QCOMPARE(i.passwordPredefinita, QStringLiteral("pelorinx"));
    QCOMPARE(i.chiaveCodifica.size(), 28);
    QVERIFY(i.chiaveNegozio.isEmpty()); // the shipped file has none: every shop makes its own
    QCOMPARE(i.fileManager.size(), 6);
    QVERIFY(i.archivio.motore == ImpostazioniArchivio::Motore::SQLite);
    QCOMPARE(i.archivio.server, QStringLiteral("localhost"));
    QCOMPARE(i.archivio.porta, 5432);
    QCOMPARE(i.archivio.database, QStringLiteral("zentorival"));
    QCOMPARE(i.archivio.utente, QStringLiteral("zentorival"));
    QCOMPARE(i.archivio.sicurezza, QStringLiteral("prefer"));
    // The front of this path depends on the user's home folder, so only its end is compared.
    QVERIFY(i.registroUtente.endsWith(QLatin1String("/.config/zentorival/HKCU.reg")));
    // TConfig and TClientConfig go on with defaults when their file is missing; here that is an
    // error.
    QVERIFY_THROWS_EXCEPTION(ErroreInstallazione,
                             Installazione::carica(QStringLiteral("/non/esiste.ini")));
}

QTEST_GUILESS_MAIN(TestImpostazioni)
#include "test_impostazioni.moc"
