// The shared settings as the operator station writes them, read back by the workstations' own
// TConfig: every key, the scrambled administrator password, the lines it does not know kept,
// and wrong values refused with the file untouched.
#include "config/IniFile.h"
#include "config/TConfig.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "gestore/impostazioni/ModificaImpostazioni.h"
#include "platform/codepage/CodePage.h"
#include "support/Supporto.h"
#include "ui/PasswordAmministratore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zt;

namespace {

// A file made elsewhere: other sections, an unknown key, a comment, Windows line ends.
const QByteArray kFileIniziale = "; scritto dal vecchio gestore\r\n"
                                 "[Varie]\r\n"
                                 "CostoOrario=2,5\r\n"
                                 "ChiaveSconosciuta=42\r\n"
                                 "NomeHostServer=vecchio\r\n"
                                 "[Cassa]\r\n"
                                 "Stampante=ufficio\r\n";

// Form texts that a save accepts, the base of the tests that save. Several are typed differently
// from how they end up in the file: 4,20 is stored as 4,2, and the blanks around the shop and
// printer names are dropped. The expected columns in letturaDellaPostazione_data follow these
// values, so change both together. The password fields are not set here, which means no password
// change.
TestiImpostazioni testiNuovi() {
    TestiImpostazioni t;
    t.disconnessioneCreditoEsaurito = false;
    t.navigazioneGratis = true;
    t.costoOrario = QStringLiteral("4,20");
    t.addebitoAllaConnessione = QStringLiteral("0,5");
    t.disconnectMinutes = QStringLiteral("12");
    t.minutiAvvisoCredito = QStringLiteral("0");
    t.giorniConservazione = QStringLiteral("180");
    t.homePage = QStringLiteral("https://www.example.org/benvenuti");
    t.nomeHostServer = QStringLiteral("192.168.1.10");
    t.nomeNegozio = QStringLiteral("  Internet Point Città  ");
    t.prezzoPagina = QStringLiteral("0,15");
    t.prezzoPaginaColore = QStringLiteral("0,5");
    t.stampanteNegozio = QStringLiteral(" Negozio_1 ");
    return t;
}

} // namespace

// Qt Test runs the private slots one after another on a single object, and a slot whose name ends
// in _data supplies the rows for the slot without that ending. The members below therefore outlive
// a single case, and init puts them back to a known state.
class TestImpostazioniGestore : public QObject {
    Q_OBJECT
private slots:
    // Called by Qt Test before every test function and again before every data row, so no row sees
    // a file saved by the row before it.
    void init();
    void letturaDellaPostazione_data();
    void letturaDellaPostazione();
    void righeSconosciuteConservate();
    void passwordCodificataComeLaLeggeLaPostazione();
    void senzaCambioLaPasswordResta();
    void prezziDellaStampaPredefiniti_data();
    void prezziDellaStampaPredefiniti();
    void valoriRifiutati_data();
    void valoriRifiutati();
    void cartellaMancanteNonPerdeNulla();

private:
    // The tests hand TConfig only a folder, so this name has to be the one TConfig itself looks
    // for there. With another name the tests would prepare and check a file that nothing reads.
    QString file() const { return m_dir->filePath(QStringLiteral("ZentorivalExplorer.ini")); }
    // The settings as a workstation reads them now.
    TConfig postazione() {
        // Builds a new TConfig on each call, so a test that calls this after a save sees what
        // reached the disk, not values still held in the object that saved them.
        return test::configDiProva(m_dir->path(), m_codePage, m_regionali, m_sistema);
    }

    // Held by pointer so that init can replace it: assigning a new one destroys the old
    // QTemporaryDir, which removes its folder with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeMessaggi m_messaggi;
    FakeRegionalSettings m_regionali;
    FakeSystemInfo m_sistema;
    CodePage m_codePage;
};

void TestImpostazioniGestore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // When a check in init fails, Qt Test does not run the test function, so no case works on a
    // folder that could not be created.
    QVERIFY(m_dir->isValid());
    test::scriviFile(file(), kFileIniziale);
    m_messaggi.svuota();
}

// One row for each key, so a failure names the setting concerned. The nelFile column is the raw
// text expected after the equals sign, letto the field of a TConfig loaded afterwards. Amounts
// differ between the two: the file has a decimal comma, while QString::number writes a point.
void TestImpostazioniGestore::letturaDellaPostazione_data() {
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("nelFile");
    QTest::addColumn<QString>("letto"); // the workstation's field, as text
    QTest::newRow("DisconnessioneCreditoEsaurito") << "DisconnessioneCreditoEsaurito"
                                                   << "0"
                                                   << "false";
    QTest::newRow("NavigazioneGratis") << "NavigazioneGratis"
                                       << "1"
                                       << "true";
    // Typed as 4,20, stored without the closing zero as 4,2, then loaded as the number 4.2.
    QTest::newRow("CostoOrario") << "CostoOrario"
                                 << "4,2"
                                 << "4.2";
    QTest::newRow("AddebitoAllaConnessione") << "AddebitoAllaConnessione"
                                             << "0,5"
                                             << "0.5";
    QTest::newRow("DisconnectMinutes") << "DisconnectMinutes"
                                       << "12"
                                       << "12";
    // Zero is a real setting here and has to be written as 0, not left out as if the field were
    // empty.
    QTest::newRow("MinutiAvvisoCredito") << "MinutiAvvisoCredito"
                                         << "0"
                                         << "0";
    QTest::newRow("GiorniConservazione") << "GiorniConservazione"
                                         << "180"
                                         << "180";
    QTest::newRow("HomePage") << "HomePage"
                              << "https://www.example.org/benvenuti"
                              << "https://www.example.org/benvenuti";
    QTest::newRow("NomeHostServer") << "NomeHostServer"
                                    << "192.168.1.10"
                                    << "192.168.1.10";
    // Typed with two blanks on either side and stored without them. The accented letter also shows
    // that the name survives being written and read again.
    QTest::newRow("NomeNegozio") << "NomeNegozio"
                                 << "Internet Point Città"
                                 << "Internet Point Città";
    QTest::newRow("PrezzoPagina") << "PrezzoPagina"
                                  << "0,15"
                                  << "0.15";
    QTest::newRow("PrezzoPaginaColore") << "PrezzoPaginaColore"
                                        << "0,5"
                                        << "0.5";
    QTest::newRow("StampanteNegozio") << "StampanteNegozio"
                                      << "Negozio_1"
                                      << "Negozio_1";
}

// Saves the complete form for every row but looks at a single key, first as text in the file and
// then as the field that a newly loaded TConfig holds. The first check catches a wrong notation,
// the second a notation that the reader understands differently.
void TestImpostazioniGestore::letturaDellaPostazione() {
    QFETCH(QString, chiave);
    QFETCH(QString, nelFile);
    QFETCH(QString, letto);
    {
        // The inner block destroys the saving objects before anything is read back. The editor is
        // declared after the TConfig it works on, so it is also destroyed before it.
        TConfig gestore = postazione();
        ModificaImpostazioni modifica(gestore, m_messaggi, m_regionali);
        QVERIFY(modifica.salva(testiNuovi()));
    }
    // A successful save shows the operator no message at all.
    QVERIFY(m_messaggi.voci.empty());
    QCOMPARE(IniFile::carica(file()).leggi(QStringLiteral("Varie"), chiave), nelFile);
    const TConfig c = postazione();
    // Turning the fields into text lets one comparison serve booleans, numbers and strings.
    // QString::number keeps six significant digits, so 4.2 gives "4.2" and not a long binary
    // fraction. A key missing from this map gives an empty string, which differs from the expected
    // text in the rows above, so a new row needs its entry here too.
    const QMap<QString, QString> campi = {
        {QStringLiteral("DisconnessioneCreditoEsaurito"),
         c.DisconnessioneCreditoEsaurito ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("NavigazioneGratis"),
         c.NavigazioneGratis ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("CostoOrario"), QString::number(c.CostoOrario)},
        {QStringLiteral("AddebitoAllaConnessione"), QString::number(c.AddebitoAllaConnessione)},
        {QStringLiteral("DisconnectMinutes"), QString::number(c.DisconnectMinutes)},
        {QStringLiteral("MinutiAvvisoCredito"), QString::number(c.MinutiAvvisoCredito)},
        {QStringLiteral("GiorniConservazione"), QString::number(c.GiorniConservazione)},
        {QStringLiteral("HomePage"), c.HomePage},
        {QStringLiteral("NomeHostServer"), c.NomeHostServer},
        {QStringLiteral("NomeNegozio"), c.NomeNegozio},
        {QStringLiteral("PrezzoPagina"), QString::number(c.PrezzoPagina)},
        {QStringLiteral("PrezzoPaginaColore"), QString::number(c.PrezzoPaginaColore)},
        {QStringLiteral("StampanteNegozio"), c.StampanteNegozio}};
    QCOMPARE(campi.value(chiave), letto);
}

// Saves over the file made elsewhere and checks that known keys change where they stand, while the
// comment, the unknown key, the other section and the line ends stay as they were.
void TestImpostazioniGestore::righeSconosciuteConservate() {
    TConfig gestore = postazione();
    ModificaImpostazioni modifica(gestore, m_messaggi, m_regionali);
    // The form is filled from the file in the notation the operator types: CostoOrario=2,5 comes
    // back as 2,5, with its comma.
    QCOMPARE(modifica.testi().costoOrario, QStringLiteral("2,5"));
    QCOMPARE(modifica.testi().nomeHostServer, QStringLiteral("vecchio"));
    QVERIFY(modifica.salva(testiNuovi()));
    const QString testo = QString::fromUtf8(test::leggiFile(file()));
    // Only the beginning is compared, because the keys the file did not have yet are added after
    // these lines. CostoOrario and NomeHostServer keep their places, with ChiaveSconosciuta still
    // between them. The compared part is plain ASCII, so the way the accented shop name is stored
    // does not affect it.
    QVERIFY(testo.startsWith(QStringLiteral("; scritto dal vecchio gestore\r\n[Varie]\r\n"
                                            "CostoOrario=4,2\r\nChiaveSconosciuta=42\r\n"
                                            "NomeHostServer=192.168.1.10\r\n")));
    const IniFile ini = IniFile::carica(file());
    QCOMPARE(ini.leggi(QStringLiteral("Cassa"), QStringLiteral("Stampante")),
             QStringLiteral("ufficio"));
    // The same two sections in the same order: the added keys went into the existing Varie section
    // and no new one was opened.
    QCOMPARE(ini.sezioni(), (QStringList{QStringLiteral("Varie"), QStringLiteral("Cassa")}));
    // The station's own values follow what it wrote.
    QCOMPARE(gestore.CostoOrario, 4.2);
}

// Follows a password from the form through the file to a workstation. The accented letter makes it
// depend on the code page as well, which a plain ASCII password would not show.
void TestImpostazioniGestore::passwordCodificataComeLaLeggeLaPostazione() {
    TConfig gestore = postazione();
    ModificaImpostazioni modifica(gestore, m_messaggi, m_regionali);
    TestiImpostazioni t = testiNuovi();
    // Both fields need the same text, since a save with two different ones is refused, and it has
    // no capitals, which are refused too.
    t.nuovaPassword = t.confermaPassword = QStringLiteral("cassa è 7");
    QVERIFY(modifica.salva(t));
    const TConfig c = postazione();
    QCOMPARE(c.AdminPassword, QStringLiteral("cassa è 7"));
    // Typed in capitals at a workstation's dialog it is accepted all the same.
    QVERIFY(passwordAmministratoreValida(QStringLiteral("CASSA è 7"), c.AdminPassword));
    const QString nelFile =
        IniFile::carica(file()).leggi(QStringLiteral("Varie"), QStringLiteral("AdminPassword"));
    // Another TConfig encodes the same password to the same text, so the stored form depends on
    // the password and not on the object or the moment that wrote it.
    QCOMPARE(nelFile, c.CodificaPassword(QStringLiteral("cassa è 7")));
    // The search is case-sensitive, so the section name [Cassa] in this file does not count as a
    // find. Only the password in clear, in lower case, would make it fail.
    QVERIFY(!test::leggiFile(file()).contains("cassa"));
    // The form never gets a password back.
    QCOMPARE(modifica.testi().nuovaPassword, QString());
}

// A save without a new password must leave the key out altogether. An empty AdminPassword line
// would be a value of its own, whereas a missing key lets TConfig fall back to its default.
void TestImpostazioniGestore::senzaCambioLaPasswordResta() {
    TConfig gestore = postazione();
    ModificaImpostazioni modifica(gestore, m_messaggi, m_regionali);
    QVERIFY(modifica.salva(testiNuovi()));
    QVERIFY(!IniFile::carica(file()).contiene(QStringLiteral("Varie"),
                                              QStringLiteral("AdminPassword")));
    QCOMPARE(postazione().AdminPassword, QStringLiteral("pw")); // the installation's default
}

// The righe column is put under a [Varie] heading and becomes the entire file. The first row shows
// the price used when the file names none: 0.10 for both kinds of page.
void TestImpostazioniGestore::prezziDellaStampaPredefiniti_data() {
    QTest::addColumn<QByteArray>("righe");
    QTest::addColumn<double>("pagina");
    QTest::addColumn<double>("colore");
    QTest::newRow("nessun prezzo") << QByteArray() << 0.10 << 0.10;
    // Colour costs what black and white costs until the shop says otherwise.
    QTest::newRow("solo bianco e nero") << QByteArray("PrezzoPagina=0,2\r\n") << 0.2 << 0.2;
    // A price of zero is a choice and not a missing value, so colour follows it to 0 and does not
    // return to 0.10.
    QTest::newRow("gratis") << QByteArray("PrezzoPagina=0\r\n") << 0.0 << 0.0;
    QTest::newRow("entrambi") << QByteArray("PrezzoPagina=0,1\r\nPrezzoPaginaColore=0,4\r\n") << 0.1
                              << 0.4;
}

void TestImpostazioniGestore::prezziDellaStampaPredefiniti() {
    QFETCH(QByteArray, righe);
    QFETCH(double, pagina);
    QFETCH(double, colore);
    // Replaces the file that init wrote, so the keys of kFileIniziale play no part here.
    test::scriviFile(file(), QByteArray("[Varie]\r\n") + righe);
    const TConfig c = postazione();
    // QCOMPARE on doubles allows for rounding, so a price parsed from 0,2 may be compared with the
    // literal 0.2.
    QCOMPARE(c.PrezzoPagina, pagina);
    QCOMPARE(c.PrezzoPaginaColore, colore);
    // None of the rows names a printer, and a missing StampanteNegozio reads as an empty string.
    QCOMPARE(c.StampanteNegozio, QString());
}

// Each row spoils one entry of an otherwise valid form and gives the exact text the operator must
// see. The campo column is a member of TestiImpostazioni or, in the last two rows, a name that
// matches none of them and stands for both password fields together.
void TestImpostazioniGestore::valoriRifiutati_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valore");
    QTest::addColumn<QString>("messaggio");
    const QString costo =
        QStringLiteral("Costo orario non valido: scrivere un importo in euro come 3,00.");
    // The decimal sign is the comma, so an amount with a point is refused instead of being read as
    // some other number.
    QTest::newRow("costo con il punto") << "costoOrario"
                                        << "4.20" << costo;
    QTest::newRow("costo negativo") << "costoOrario"
                                    << "-1" << costo;
    // An empty cost is not taken as zero: the operator has to type an amount.
    QTest::newRow("costo vuoto") << "costoOrario"
                                 << "" << costo;
    QTest::newRow("addebito in lettere")
        << "addebitoAllaConnessione"
        << "mezzo"
        << QStringLiteral("Addebito alla connessione non valido: scrivere un importo in euro "
                          "come 3,00, oppure 0.");
    // The lowest accepted value is 1, unlike the credit warning, where testiNuovi saves a 0
    // without complaint.
    QTest::newRow("inattività zero")
        << "disconnectMinutes"
        << "0"
        << QStringLiteral("Minuti di inattività non validi: scrivere un numero intero da 1 a "
                          "1440.");
    QTest::newRow("avviso decimale")
        << "minutiAvvisoCredito"
        << "2,5"
        << QStringLiteral("Minuti di avviso del credito non validi: scrivere un numero intero "
                          "da 0 (nessun avviso) a 1440.");
    QTest::newRow("conservazione negativa")
        << "giorniConservazione"
        << "-1"
        << QStringLiteral("Giorni di conservazione non validi: scrivere un numero intero da 0 "
                          "(si conserva tutto) a 36500.");
    // The file holds one key on each line, so a line break inside a value would start a second
    // line, here a different AdminPassword. Free text is therefore refused when it spans more than
    // one line, and the shop name below follows the same rule.
    QTest::newRow("pagina su due righe")
        << "homePage"
        << "https://a.example/\r\nAdminPassword=00"
        << QStringLiteral("Pagina iniziale non valida: scrivere un indirizzo su una sola riga, "
                          "ad esempio https://www.example.org/.");
    QTest::newRow("host con spazi")
        << "nomeHostServer"
        << "pc gestore"
        << QStringLiteral("Computer del gestore non valido: scrivere un nome o un indirizzo "
                          "senza spazi, ad esempio gestore o 192.168.1.10.");
    QTest::newRow("negozio su due righe")
        << "nomeNegozio"
        << "Bar\r\nAdminPassword=00"
        << QStringLiteral("Nome del negozio non valido: scrivere al più 80 caratteri su una "
                          "sola riga.");
    QTest::newRow("prezzo pagina negativo")
        << "prezzoPagina"
        << "-0,1"
        << QStringLiteral("Prezzo per pagina non valido: scrivere un importo in euro come 0,10, "
                          "oppure 0.");
    QTest::newRow("prezzo colore in lettere")
        << "prezzoPaginaColore"
        << "dieci"
        << QStringLiteral("Prezzo per pagina a colori non valido: scrivere un importo in euro "
                          "come 0,10, oppure 0.");
    QTest::newRow("stampante con spazi e punto e virgola")
        << "stampanteNegozio"
        << "Negozio; rm -rf /"
        << QStringLiteral("Stampante del negozio non valida: scrivere il nome della coda CUPS "
                          "delle postazioni, senza spazi, ad esempio Negozio.");
    // What is wanted is the name of a print queue, so a printer's network address is refused
    // although it contains no spaces.
    QTest::newRow("stampante come indirizzo")
        << "stampanteNegozio"
        << "ipp://192.168.1.20/ipp/print"
        << QStringLiteral("Stampante del negozio non valida: scrivere il nome della coda CUPS "
                          "delle postazioni, senza spazi, ad esempio Negozio.");
    // Only the confirmation changes, so the form holds "nuova" against "altra".
    QTest::newRow("password diverse")
        << "confermaPassword"
        << "altra"
        << QStringLiteral("Le due password non coincidono: la password dell'amministratore non "
                          "è stata cambiata.");
    // Both fields get the same text, so the comparison of the two passes and the capital letter
    // alone is the reason for refusing it.
    QTest::newRow("password maiuscola")
        << "maiuscola"
        << "Cassa"
        << QStringLiteral("La password dell'amministratore non può contenere lettere maiuscole: "
                          "le postazioni le rendono minuscole quando viene digitata.");
    // The last character has no place in the code page in use. It is refused at saving time,
    // before a password that cannot be typed at a workstation gets stored.
    QTest::newRow("password fuori code page")
        << "fuoriCodePage"
        << "cassa\u4e2d"
        << QStringLiteral("La password dell'amministratore contiene caratteri che le "
                          "postazioni non possono leggere.");
}

// Puts the row's value into a valid form and expects three things: the save returns false, one
// message appears, and the file is the same byte for byte.
void TestImpostazioniGestore::valoriRifiutati() {
    QFETCH(QString, campo);
    QFETCH(QString, valore);
    QFETCH(QString, messaggio);
    TestiImpostazioni t = testiNuovi();
    // A valid password change is pending in most rows, so a mistake in another field must also
    // keep the new password out of the file.
    t.nuovaPassword = t.confermaPassword = QStringLiteral("nuova");
    // A name not listed here falls through to the last branch and sets both password fields. A new
    // row for another field needs its own branch, or it would test the password instead.
    if (campo == QLatin1String("costoOrario"))
        t.costoOrario = valore;
    else if (campo == QLatin1String("addebitoAllaConnessione"))
        t.addebitoAllaConnessione = valore;
    else if (campo == QLatin1String("disconnectMinutes"))
        t.disconnectMinutes = valore;
    else if (campo == QLatin1String("minutiAvvisoCredito"))
        t.minutiAvvisoCredito = valore;
    else if (campo == QLatin1String("giorniConservazione"))
        t.giorniConservazione = valore;
    else if (campo == QLatin1String("homePage"))
        t.homePage = valore;
    else if (campo == QLatin1String("nomeHostServer"))
        t.nomeHostServer = valore;
    else if (campo == QLatin1String("nomeNegozio"))
        t.nomeNegozio = valore;
    else if (campo == QLatin1String("prezzoPagina"))
        t.prezzoPagina = valore;
    else if (campo == QLatin1String("prezzoPaginaColore"))
        t.prezzoPaginaColore = valore;
    else if (campo == QLatin1String("stampanteNegozio"))
        t.stampanteNegozio = valore;
    else if (campo == QLatin1String("confermaPassword"))
        t.confermaPassword = valore;
    else
        t.nuovaPassword = t.confermaPassword = valore;
    TConfig gestore = postazione();
    ModificaImpostazioni modifica(gestore, m_messaggi, m_regionali);
    QVERIFY(!modifica.salva(t));
    // The whole list is compared, so a second message after the first would fail as well.
    QCOMPARE(m_messaggi.testi(), QStringList{messaggio});
    // Compared as bytes, so even a rewrite with the same values but other line ends or another
    // order would be noticed.
    QCOMPARE(test::leggiFile(file()), kFileIniziale);
}

// The folder "manca" is never created, so the form is valid but writing it cannot succeed. The
// save has to report this with one message that names the path.
void TestImpostazioniGestore::cartellaMancanteNonPerdeNulla() {
    TConfig gestore = test::configDiProva(m_dir->filePath(QStringLiteral("manca")), m_codePage,
                                          m_regionali, m_sistema);
    ModificaImpostazioni modifica(gestore, m_messaggi, m_regionali);
    QVERIFY(!modifica.salva(testiNuovi()));
    QCOMPARE(m_messaggi.voci.size(), size_t(1));
    // The reason after the colon is left out of the comparison, as it may differ from one system
    // to another.
    QVERIFY(m_messaggi.voci.at(0).testo.startsWith(
        QStringLiteral("Impossibile salvare le impostazioni in %1: ")
            .arg(modifica.percorsoFile())));
    // The file in the parent folder is a different one and must not be used in place of the
    // missing one.
    QCOMPARE(test::leggiFile(file()), kFileIniziale);
}

// Runs with a QCoreApplication, so no display is needed. The include after it brings in the moc
// output, which Qt needs when a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestImpostazioniGestore)
#include "test_impostazioni_gestore.moc"
