/*
 * Tests the INI reader and writer and the conversions from text to integer and decimal. An IniFile
 * is parsed from a text or a file, asked for values by section and key, changed with scrivi, and
 * turned back into text by testo or stored by salva; the writing tests compare whole texts, so a
 * lost or moved line shows. The conversions return an empty optional for text that is no number,
 * which the table tests turn into a marker value. The last test compares the decimal conversion
 * with a second rule on random input.
 */
#include "config/Conversioni.h"
#include "config/IniFile.h"
#include "support/Supporto.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <unistd.h>

using namespace zt;

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void lettura_data();
    void lettura();
    void scritturaConservaLeRighe();
    void scritturaAggiungeSezioniInOrdine();
    void salvataggioAtomicoSuCartellaNonScrivibile();
    void interi_data();
    void interi();
    void decimali_data();
    void decimali();
    void decimaliComeLaFormaRegolare();
};

// The lookup passes def as its default, so a row expecting def with false means the key was not
// found.
void TestIniFile::lettura_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("sezione");
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("atteso");
    QTest::addColumn<bool>("presente");
    QTest::newRow("semplice") << "[Varie]\nA=1\n"
                              << "Varie"
                              << "A"
                              << "1" << true;
    QTest::newRow("maiuscole ignorate") << "[vArIe]\ncostoorario=2\n"
                                        << "VARIE"
                                        << "CostoOrario"
                                        << "2" << true;
    // The first occurrence wins, both inside one section and when the section itself appears again
    // further down.
    QTest::newRow("prima occorrenza") << "[Varie]\nA=1\nA=2\n[Varie]\nA=3\n"
                                      << "Varie"
                                      << "A"
                                      << "1" << true;
    QTest::newRow("spazi tolti") << "  [ Varie ]  \n  A  =  valore con spazi  \n"
                                 << "Varie"
                                 << "A"
                                 << "valore con spazi" << true;
    // Spaces around a value are trimmed, but those inside the quotes stay, so quoting is the way
    // to keep them.
    QTest::newRow("virgolette tolte") << "[Varie]\nA=\"  x  \"\n"
                                      << "Varie"
                                      << "A"
                                      << "  x  " << true;
    // One outer pair is removed, not all of them: ""x"" gives "x" with its inner quotes.
    QTest::newRow("solo una coppia di virgolette") << "[Varie]\nA=\"\"x\"\"\n"
                                                   << "Varie"
                                                   << "A"
                                                   << "\"x\"" << true;
    QTest::newRow("apici tolti") << "[Varie]\nA=' x '\n"
                                 << "Varie"
                                 << "A"
                                 << " x " << true;
    // Quotes come off only as a matching pair, so an opening apostrophe closed by a double quote
    // is part of the value.
    QTest::newRow("apice e virgoletta restano") << "[Varie]\nA='x\"\n"
                                                << "Varie"
                                                << "A"
                                                << "'x\"" << true;
    QTest::newRow("virgoletta sola resta") << "[Varie]\nA=\"x\n"
                                           << "Varie"
                                           << "A"
                                           << "\"x" << true;
    QTest::newRow("commento ignorato") << "[Varie]\n;A=1\nA=2\n"
                                       << "Varie"
                                       << "A"
                                       << "2" << true;
    QTest::newRow("CR LF") << "[Varie]\r\nA=1\r\nB=2\r\n"
                           << "Varie"
                           << "B"
                           << "2" << true;
    // A key with nothing after the equals sign exists and holds an empty text. This is where
    // contiene tells more than leggi: the default must not be used.
    QTest::newRow("vuoto dopo uguale") << "[Varie]\nA=\n"
                                       << "Varie"
                                       << "A"
                                       << "" << true;
    // The line is split at its first equals sign, and later ones belong to the value.
    QTest::newRow("uguale nel valore") << "[Varie]\nA=x=y\n"
                                       << "Varie"
                                       << "A"
                                       << "x=y" << true;
    QTest::newRow("altra sezione") << "[IE]\nA=1\n"
                                   << "Varie"
                                   << "A"
                                   << "def" << false;
    QTest::newRow("chiave prima di ogni sezione") << "A=1\n[Varie]\n"
                                                  << "Varie"
                                                  << "A"
                                                  << "def" << false;
}

void TestIniFile::lettura() {
    QFETCH(QString, testo);
    QFETCH(QString, sezione);
    QFETCH(QString, chiave);
    QFETCH(QString, atteso);
    QFETCH(bool, presente);
    const IniFile ini = IniFile::daTesto(testo);
    QCOMPARE(ini.leggi(sezione, chiave, QStringLiteral("def")), atteso);
    QCOMPARE(ini.contiene(sezione, chiave), presente);
}

void TestIniFile::scritturaConservaLeRighe() {
    IniFile ini = IniFile::daTesto(
        QStringLiteral("; intestazione\r\n[Varie]\r\nPercorsoArchivi=/a\r\nAltro=x\r\n\r\n[IE]\r\n"
                       "{1111-2222}=yes\r\nNoRun=1\r\n"));
    // Names match whatever their case, but the line is rewritten with the spelling passed in, so
    // PercorsoArchivi becomes percorsoarchivi in the result. The section header keeps its own
    // spelling.
    ini.scrivi(QStringLiteral("varie"), QStringLiteral("percorsoarchivi"), QStringLiteral("/b"));
    // A new key goes after the last filled line of its section, ahead of the blank line that
    // separates it from [IE].
    ini.scrivi(QStringLiteral("Varie"), QStringLiteral("Nuova"), QStringLiteral("n"));
    ini.scrivi(QStringLiteral("IE"), QStringLiteral("NoRun"), QStringLiteral("0"));
    QCOMPARE(ini.testo(), QStringLiteral("; intestazione\r\n[Varie]\r\npercorsoarchivi=/b\r\n"
                                         "Altro=x\r\nNuova=n\r\n\r\n[IE]\r\n{1111-2222}=yes\r\n"
                                         "NoRun=0\r\n"));
}

void TestIniFile::scritturaAggiungeSezioniInOrdine() {
    IniFile ini;
    ini.scrivi(QStringLiteral("Varie"), QStringLiteral("A"), QStringLiteral("1"));
    ini.scrivi(QStringLiteral("IE"), QStringLiteral("B"), QStringLiteral("2"));
    // [Varie] is no longer the last section, so C must go back into it, before [IE], and not to
    // the end or under a second header.
    ini.scrivi(QStringLiteral("Varie"), QStringLiteral("C"), QStringLiteral("3"));
    QCOMPARE(ini.testo(), QStringLiteral("[Varie]\r\nA=1\r\nC=3\r\n[IE]\r\nB=2\r\n"));
}

// Saves over an existing file, then makes two saves fail, one for a missing folder and one for a
// folder without write permission.
void TestIniFile::salvataggioAtomicoSuCartellaNonScrivibile() {
    QTemporaryDir dir;
    const QString percorso = dir.filePath(QStringLiteral("a.ini"));
    test::scriviFile(percorso, "[Varie]\r\nA=vecchio\r\n");
    IniFile ini = IniFile::carica(percorso);
    ini.scrivi(QStringLiteral("Varie"), QStringLiteral("A"), QStringLiteral("nuovo"));
    ini.salva(percorso);
    QCOMPARE(test::leggiFile(percorso), QByteArray("[Varie]\r\nA=nuovo\r\n"));
    // A save that cannot be written raises and leaves the file as it was.
    QVERIFY_THROWS_EXCEPTION(ErroreScrittura,
                             ini.salva(dir.filePath(QStringLiteral("manca/b.ini"))));
    // Only the folder loses its write permission, not a.ini, so the refused save shows that salva
    // has to write in the folder and not just in the file.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Root ignores permission bits, so the save would succeed and the check would fail under that
    // account.
    if (::geteuid() != 0) {
        QVERIFY_THROWS_EXCEPTION(ErroreScrittura, ini.salva(percorso));
        QCOMPARE(test::leggiFile(percorso), QByteArray("[Varie]\r\nA=nuovo\r\n"));
    }
    // The permission must come back before dir goes out of scope, or QTemporaryDir could not
    // delete its contents.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Neither the good save nor the failed ones may leave a second file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.ini")});
}

void TestIniFile::interi_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("atteso");
    QTest::newRow("decimale") << "145" << 145;
    QTest::newRow("negativo") << "-7" << -7;
    QTest::newRow("piu") << "+7" << 7;
    QTest::newRow("dollaro") << "$FF" << 255;
    QTest::newRow("0x") << "0x1f" << 31;
    QTest::newRow("0X") << "0X10" << 16;
    // Hexadecimal text may fill all 32 bits and is read as a bit pattern, so $FFFFFFFF is -1.
    QTest::newRow("hex pieno") << "$FFFFFFFF" << -1;
    QTest::newRow("vuoto") << "" << 99;
    QTest::newRow("lettere") << "cinque" << 99;
    QTest::newRow("parola True") << "True" << 99;
    QTest::newRow("decimale con virgola") << "1,5" << 99;
    // One above the largest int. Decimal text that does not fit is refused, not wrapped round to a
    // negative number.
    QTest::newRow("troppo grande") << "2147483648" << 99;
    // Written as a subtraction because 2147483648 does not fit an int: -2147483648 would have a
    // wider type than the column.
    QTest::newRow("minimo") << "-2147483648" << -2147483647 - 1;
    QTest::newRow("solo prefisso") << "$" << 99;
}

void TestIniFile::interi() {
    QFETCH(QString, testo);
    QFETCH(int, atteso);
    // The value 99 stands for no result; no valid row expects it, so a refusal cannot be taken for
    // a number.
    QCOMPARE(testoInIntero(testo).value_or(99), atteso);
}

// The marker for a refused text is 3.0, so no row with a valid number may expect that value.
void TestIniFile::decimali_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("separatore");
    QTest::addColumn<double>("atteso");
    QTest::newRow("virgola italiana") << "1,50"
                                      << "," << 1.5;
    // A dot is refused when the separator is a comma, not skipped as a thousands mark: 1.50 must
    // not be read as 150. The row with 1.000,50 fails for the same reason.
    QTest::newRow("punto su sistema italiano") << "1.50"
                                               << "," << 3.0;
    QTest::newRow("punto su sistema inglese") << "1.50"
                                              << "." << 1.5;
    QTest::newRow("virgola su sistema inglese") << "1,50"
                                                << "." << 3.0;
    QTest::newRow("intero") << "2"
                            << "," << 2.0;
    QTest::newRow("negativo") << "-0,25"
                              << "," << -0.25;
    // The separator applies to the part before the exponent: 1,5E1 is 1.5 times 10, so 15.
    QTest::newRow("esponente") << "1,5E1"
                               << "," << 15.0;
    QTest::newRow("vuoto") << ""
                           << "," << 3.0;
    QTest::newRow("lettere") << "tre"
                             << "," << 3.0;
    QTest::newRow("migliaia") << "1.000,50"
                              << "," << 3.0;
}

void TestIniFile::decimali() {
    QFETCH(QString, testo);
    QFETCH(QString, separatore);
    QFETCH(double, atteso);
    QCOMPARE(testoInDecimale(testo, separatore.at(0)).value_or(3.0), atteso);
}

// The number's form is read by a scanner: on random texts of the characters that matter it
// decides as the regular expression it replaced.
void TestIniFile::decimaliComeLaFormaRegolare() {
    const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // Besides digits, signs and separators there are a space, an x and U+0663, an Arabic digit. In
    // this expression \d matches only ASCII digits, so a text with that digit must be refused.
    const QString alfabeto = QStringLiteral("0159.,+-eEx \u0663");
    // The global generator gives other texts on each run, so the failure message carries the text
    // that has to be tried again.
    auto* caso = QRandomGenerator::global();
    for (int n = 0; n < 200000; ++n) {
        QString testo;
        // Lengths run from 0 to 8, so the empty text is tried too.
        for (int i = 0, lunghezza = caso->bounded(9); i < lunghezza; ++i)
            testo += alfabeto[caso->bounded(alfabeto.size())];
        for (const QChar separatore : {QLatin1Char(','), QLatin1Char('.')}) {
            const QString t = testo.trimmed();
            std::optional<double> atteso;
            // With a comma as separator, a dot must be ruled out before the replacement below, or
            // 1.5 would pass as a number. With a dot as separator the replacement changes nothing,
            // and 1,5 fails on the form.
            if (!t.isEmpty() && (separatore == QLatin1Char('.') || !t.contains(QLatin1Char('.')))) {
                QString c = t;
                c.replace(separatore, QLatin1Char('.'));
                bool ok = false;
                const double v = c.toDouble(&ok);
                // The form alone is not enough: 1e999 matches it but is too large for a double, so
                // no value is expected.
                if (forma.match(c).hasMatch() && ok && std::isfinite(v))
                    atteso = v;
            }
            // Compares the optionals themselves: both empty, or both holding exactly the same
            // double, with no tolerance.
            QVERIFY2(testoInDecimale(testo, separatore) == atteso, qPrintable(testo));
        }
    }
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
