#include "finti/FakeMessaggi.h"
#include "finti/FakeRegistro.h"
#include "platform/registry/ContenutoRegistro.h"
#include "platform/registry/RegistroFile.h"
#include "support/Supporto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zt;

namespace {
constexpr auto HKCU = RadiceRegistro::HKEY_CURRENT_USER;
constexpr auto HKLM = RadiceRegistro::HKEY_LOCAL_MACHINE;
const QString kPolicies = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies");
} // namespace

// One object runs all the tests, so m_dir and its files are shared by them. Tests that depend on
// the content of a file use a name or subfolder of their own; a new test should do the same.
class TestRegistro : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Only builds the path; neither the file nor its folder is created.
    QString file(const QString& nome) const { return m_dir.filePath(nome); }

private slots:
    void scrittoComeReg4() {
        // The folders scritto/sotto do not exist yet, so the first save has to create them.
        const QString hkcu = file(QStringLiteral("scritto/sotto/HKCU.reg"));
        RegistroFile reg(hkcu, file(QStringLiteral("HKLM.reg")));
        QVERIFY(reg.puoAprire(HKCU, kPolicies + QStringLiteral("\\Explorer"), true));
        reg.scriviDword(HKCU, kPolicies + QStringLiteral("\\Explorer"), QStringLiteral("NoRun"), 1);
        // The key differs in case from the one just opened, so the value must land in the same
        // Explorer section. The number has its top bit set and must be written as unsigned,
        // fffffffb.
        reg.scriviDword(HKCU, kPolicies + QStringLiteral("\\explorer"), QStringLiteral("NoDrives"),
                        0xFFFFFFFBu);
        reg.scriviTesto(HKCU, QStringLiteral("Software\\Main"), QStringLiteral("Start Page"),
                        QStringLiteral("http://a.it/\"x\"\\y"));
        // A null name means the key's default value, written as @ in the file.
        reg.scriviTesto(HKCU, QStringLiteral("Software\\Main"), QString(), QStringLiteral("è"));
        reg.scriviTesto(HKCU, QStringLiteral("Software\\Main"), QStringLiteral("Fav"),
                        QStringLiteral("%HOME%"), true);
        // Each parent key gets a section of its own before its child, sections and values keep the
        // order of creation, and lines end in CRLF. Quotes and backslashes are escaped, è is
        // stored as the two UTF-8 bytes c3 a8, and the expandable %HOME% becomes its six character
        // codes plus a closing zero.
        const QByteArray atteso =
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer]"
            "\r\n\"NoRun\"=dword:00000001\r\n\"NoDrives\"=dword:fffffffb\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Main]\r\n"
            "\"Start Page\"=\"http://a.it/\\\"x\\\"\\\\y\"\r\n"
            "@=\"\xc3\xa8\"\r\n"
            "\"Fav\"=hex(2):25,48,4f,4d,45,25,00\r\n";
        QCOMPARE(test::leggiFile(hkcu), atteso);

        // A second store reads the file back, names in any case.
        RegistroFile altro(hkcu, file(QStringLiteral("HKLM.reg")));
        QCOMPARE(altro.leggiDword(HKCU, kPolicies.toUpper() + QStringLiteral("\\EXPLORER"),
                                  QStringLiteral("norun")),
                 std::optional<quint32>(1));
        QCOMPARE(
            altro.leggiTesto(HKCU, QStringLiteral("software\\main"), QStringLiteral("START PAGE")),
            std::optional<QString>(QStringLiteral("http://a.it/\"x\"\\y")));
        QCOMPARE(altro.leggiTesto(HKCU, QStringLiteral("Software\\Main"), QString()),
                 std::optional<QString>(QStringLiteral("è")));
        QCOMPARE(altro.tipo(HKCU, QStringLiteral("Software\\Main"), QStringLiteral("fav")),
                 TipoValore::TestoEspandibile);
        // A value of another type is not converted: asking for a number where text is stored gives
        // nothing.
        QCOMPARE(altro.leggiDword(HKCU, QStringLiteral("Software\\Main"), QStringLiteral("Fav")),
                 std::nullopt);
        // Subkeys come back in file order and with the case they were created in, whatever case
        // the question used.
        QCOMPARE(altro.sottochiavi(HKCU, QStringLiteral("SOFTWARE")),
                 QStringList({QStringLiteral("Microsoft"), QStringLiteral("Main")}));
        // With false as the last argument a missing key is not created, so it cannot be opened.
        QVERIFY(!altro.puoAprire(HKCU, QStringLiteral("Software\\Manca"), false));
        QVERIFY(altro.puoAprire(HKCU, QStringLiteral("software\\microsoft"), false));
    }

    // A text with control characters and zeros is kept as bytes and reads back as written: its
    // own trailing zeros were once taken for the terminator.
    void testoConZeriSiRilegge() {
        const QString radice = QStringLiteral("HKEY_CURRENT_USER");
        const QString testo = QStringLiteral("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n@=\"pre") +
                              QChar(3) + QString(3, QChar(0)) + QStringLiteral("\"\r\n");
        // The string is "pre", character 3 and three zeros. As bytes that is 70,72,65,03 and 00
        // three times, and the writer adds one more 00 as terminator, four in all.
        const QString scritto = ContenutoRegistro::daTesto(testo, radice).testo(radice);
        QVERIFY2(scritto.contains(QStringLiteral("hex(1):70,72,65,03,00,00,00,00\r\n")),
                 qPrintable(scritto));
        // Reading must remove exactly one zero. If it removed them all, the second output would
        // end in 03,00 and differ from the first.
        QCOMPARE(ContenutoRegistro::daTesto(scritto, radice).testo(radice), scritto);
    }

    // A key written with a doubled separator is the key without it: it was once created again at
    // each mention, so the file held it twice and its values split between the two.
    void separatoreDoppioStessaChiave() {
        const QString radice = QStringLiteral("HKEY_CURRENT_USER");
        // After C++ escaping, the file text holds A\\B with two separators, in both headers.
        const QString testo = QStringLiteral("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A\\\\B]\r\n"
                                             "\"x\"=\"1\"\r\n\r\n[HKEY_CURRENT_USER\\A\\\\B]\r\n"
                                             "\"y\"=\"2\"\r\n");
        const ContenutoRegistro letto = ContenutoRegistro::daTesto(testo, radice);
        const QString scritto = letto.testo(radice);
        QCOMPARE(scritto.count(QStringLiteral("[HKEY_CURRENT_USER\\A\\B]")), 1);
        QVERIFY(letto.valore(QStringLiteral("A\\B"), QStringLiteral("x")));
        // Lookups reduce the path in the same way as the parser, including a separator at the end,
        // so x and y are both found in the one key A\B.
        QVERIFY(letto.valore(QStringLiteral("A\\\\B\\"), QStringLiteral("y")));
        QCOMPARE(ContenutoRegistro::daTesto(scritto, radice).testo(radice), scritto);
    }

    // A name whose lower-case form is longer ("İ" lowers to two characters) must not shift where
    // the next name of the path starts, and a child keeps the case of its existing parents.
    void nomiCheCambianoLunghezzaInMinuscolo() {
        const QString radice = QStringLiteral("HKEY_CURRENT_USER");
        ContenutoRegistro c;
        // This first name has 8 characters, but 9 once lowered, so a position counted in the
        // lowered path would be off by one in the original.
        c.crea(QStringLiteral("\u0130stanbul\\Negozi"));
        // The path asks for the same two parents in another case and adds Cassa. The returned path
        // takes the parents as they were first spelled.
        QCOMPARE(c.crea(QStringLiteral("i\u0307STANBUL\\negozi\\Cassa")).percorso,
                 QStringLiteral("\u0130stanbul\\Negozi\\Cassa"));
        // Three sections, one for each level; a parent that was not recognised would have been
        // added again.
        QCOMPARE(c.testo(radice).count(QStringLiteral("[HKEY_CURRENT_USER\\")), 3);
        QVERIFY(c.trova(QStringLiteral("\u0130STANBUL\\NEGOZI")));
        QCOMPARE(c.sottochiavi(QStringLiteral("i\u0307stanbul")),
                 QStringList{QStringLiteral("Negozi")});
    }

    void fileDiAltriConservato() {
        // A file written by hand or by another tool: comments, LF ends, a continued binary
        // value, a value type the program does not use, keys listed only through their children.
        const QString hklm = file(QStringLiteral("altri/HKLM.reg"));
        test::scriviFile(
            hklm,
            "REGEDIT4\n; fatto a mano\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Extensions\\{AB-1}]\n"
            "\"Default Visible\"=\"Yes\"\n"
            "\"Dati\"=hex:01,02,\\\n  03\n"
            "\"Multi\"=hex(7):61,00,00\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Extensions\\cd-2]\n"
            "\"Default Visible\"=hex(2):4e,6f,00\n");
        RegistroFile reg(file(QStringLiteral("HKCU.reg")), hklm);
        const QString ext = QStringLiteral("software\\microsoft\\internet explorer\\extensions");
        // The Extensions key has no section of its own in the file and exists only as part of its
        // children's paths, yet it must list them.
        QCOMPARE(reg.sottochiavi(HKLM, ext),
                 QStringList({QStringLiteral("{AB-1}"), QStringLiteral("cd-2")}));
        QCOMPARE(reg.tipo(HKLM, ext + QStringLiteral("\\{ab-1}"), QStringLiteral("Dati")),
                 TipoValore::Altro);
        // The expandable text is stored as bytes: 4e,6f is "No" and the final 00 is the
        // terminator, which is not returned.
        QCOMPARE(
            reg.leggiTesto(HKLM, ext + QStringLiteral("\\CD-2"), QStringLiteral("default visible")),
            std::optional<QString>(QStringLiteral("No")));
        // Writing under a name in another case changes the existing value and keeps its first
        // spelling, so the file still says "Default Visible".
        reg.scriviTesto(HKLM, ext + QStringLiteral("\\{AB-1}"), QStringLiteral("default visible"),
                        QStringLiteral("No"));
        const QByteArray dopo = test::leggiFile(hklm);
        QVERIFY(dopo.contains("\"Default Visible\"=\"No\"\r\n"));
        // The value that was split over two lines is written back as one, with the same three
        // bytes.
        QVERIFY(dopo.contains("\"Dati\"=hex:01,02,03\r\n"));
        QVERIFY(dopo.contains("\"Multi\"=hex(7):61,00,00\r\n"));
        // Saving the neighbouring key must not turn this value into plain text, though it reads as
        // text.
        QVERIFY(dopo.contains("\"Default Visible\"=hex(2):4e,6f,00\r\n"));
    }

    void fileDanneggiato_data() {
        QTest::addColumn<QByteArray>("contenuto");
        QTest::newRow("senza intestazione") << QByteArray("[HKEY_CURRENT_USER\\A]\r\n");
        // This is the header of the newer Unicode export format; REGEDIT4 is the one accepted.
        QTest::newRow("formato unicode") << QByteArray("Windows Registry Editor Version 5.00\r\n");
        QTest::newRow("dword non esadecimale")
            << QByteArray("REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:zz\r\n");
        // Nine hexadecimal digits do not fit in 32 bits; the value is refused, not cut short.
        QTest::newRow("dword troppo lungo")
            << QByteArray("REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:123456789\r\n");
        // The file is given as the one for HKEY_CURRENT_USER, so a section of another root counts
        // as damage.
        QTest::newRow("chiave di altra radice")
            << QByteArray("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n");
        QTest::newRow("valore fuori chiave") << QByteArray("REGEDIT4\r\n\"x\"=\"y\"\r\n");
        QTest::newRow("testo non chiuso")
            << QByteArray("REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"y\r\n");
        // A minus sign asks for a value to be deleted when a file is imported, which makes no
        // sense in a file that is the store itself.
        QTest::newRow("cancellazione")
            << QByteArray("REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=-\r\n");
        QTest::newRow("troncato") << QByteArray("REGEDIT4\r\n[HKEY_CURRENT_USER\\A");
    }
    void fileDanneggiato() {
        QFETCH(QByteArray, contenuto);
        // The row name is part of the file name, so each row has its own file.
        const QString hkcu = file(QStringLiteral("danni/%1.reg").arg(QTest::currentDataTag()));
        test::scriviFile(hkcu, contenuto);
        FakeMessaggi messaggi;
        RegistroFile reg(hkcu, file(QStringLiteral("HKLM.reg")), &messaggi);
        QVERIFY(!reg.puoAprire(HKCU, QStringLiteral("A"), true));
        QVERIFY_THROWS_EXCEPTION(
            ErroreRegistro, reg.scriviDword(HKCU, QStringLiteral("A"), QStringLiteral("x"), 1));
        QCOMPARE(reg.leggiDword(HKCU, QStringLiteral("A"), QStringLiteral("x")), std::nullopt);
        // The failed open and write must leave the damaged file byte for byte as it was, so that
        // it can still be repaired by hand.
        QCOMPARE(test::leggiFile(hkcu), contenuto);
        QCOMPARE(messaggi.voci.size(), size_t(1)); // reported once, not at every access
        QVERIFY(messaggi.voci[0].testo.startsWith(
            QStringLiteral("Il file del registro %1 è danneggiato (riga ").arg(hkcu)));
        QVERIFY(reg.puoAprire(HKLM, QStringLiteral("A"), true)); // the other root still works
    }

    void riparatoSiRiapre() {
        const QString hkcu = file(QStringLiteral("riparato.reg"));
        test::scriviFile(hkcu, "REGEDIT4\r\n[HKEY_CURRENT_USER\\A\r\n");
        RegistroFile reg(hkcu, file(QStringLiteral("HKLM.reg")));
        QVERIFY(!reg.puoAprire(HKCU, QStringLiteral("A"), false));
        // The same store object is used after the repair: an earlier failure must not be
        // remembered once the file has changed.
        test::scriviFile(hkcu, "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:7\r\n");
        QCOMPARE(reg.leggiDword(HKCU, QStringLiteral("a"), QStringLiteral("X")),
                 std::optional<quint32>(7));
    }

    void senzaAccessoCompleto_data() {
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<QByteArray>("contenuto"); // written before, when not empty
        QTest::addColumn<int>("permessi");         // of the file, then of its folder; 0 unchanged
        // The test writes "unfile" as a plain file, so no folder can be made under that name.
        QTest::newRow("cartella che è un file")
            << QStringLiteral("unfile/HKLM.reg") << QByteArray() << 0;
        QTest::newRow("percorso vuoto") << QString() << QByteArray() << 0;
        QTest::newRow("file in sola lettura")
            << QStringLiteral("sololettura/HKLM.reg") << QByteArray("REGEDIT4\r\n") << 0444;
        // The negative sign selects the folder instead of the file. The file keeps its own mode,
        // but access must still be refused when its folder cannot be written to.
        QTest::newRow("cartella in sola lettura")
            << QStringLiteral("cartellaro/HKLM.reg") << QByteArray("REGEDIT4\r\n") << -0555;
    }
    // Run as an ordinary account: root passes every permission check.
    void senzaAccessoCompleto() {
        QFETCH(QString, percorso);
        QFETCH(QByteArray, contenuto);
        QFETCH(int, permessi);
        test::scriviFile(file(QStringLiteral("unfile")), "x");
        const QString hklm = percorso.isEmpty() ? QString() : file(percorso);
        if (!contenuto.isEmpty())
            test::scriviFile(hklm, contenuto);
        // For -0555 the target is the folder and the mode passed to chmod is the absolute value,
        // 0555; for 0444 it is the file itself.
        const QString bersaglio = permessi < 0 ? QFileInfo(hklm).absolutePath() : hklm;
        if (permessi != 0)
            QVERIFY(::chmod(QFile::encodeName(bersaglio).constData(),
                            static_cast<mode_t>(std::abs(permessi))) == 0);
        // The checks return a bool because QVERIFY normally leaves with a bare return, which this
        // lambda cannot do.
        const bool negato = test::comeUtenteComune(m_dir.path(), [&] {
            RegistroFile reg(file(QStringLiteral("HKCU.reg")), hklm);
            // Full access is all or nothing: even where the file could be read, the subkeys must
            // come back empty.
            if (reg.puoAprire(HKLM, QStringLiteral("SOFTWARE"), true) ||
                !reg.sottochiavi(HKLM, QString()).isEmpty())
                return false;
            try {
                reg.scriviTesto(HKLM, QStringLiteral("SOFTWARE"), QString(), QStringLiteral("x"));
                return false;
            } catch (const ErroreRegistro&) {
            }
            return !reg.errore(HKLM).isEmpty();
        });
        // The mode is restored before the result is checked. A failing QVERIFY leaves the function
        // at once, and a read-only folder would then hinder the removal of m_dir.
        if (permessi != 0)
            ::chmod(QFile::encodeName(bersaglio).constData(), 0755);
        QVERIFY(negato);
    }

    // A group of writes saves each file once, at its end; readers see the writes at once.
    void gruppoSalvaAllaFine() {
        const QString hkcu = file(QStringLiteral("gruppo/HKCU.reg"));
        QVERIFY(QDir().mkpath(QFileInfo(hkcu).path()));
        RegistroFile reg(hkcu, file(QStringLiteral("HKLM.reg")));
        const QString chiave = kPolicies + QStringLiteral("\\Explorer");
        {
            GruppoRegistro gruppo(reg);
            reg.scriviDword(HKCU, chiave, QStringLiteral("NoRun"), 1);
            reg.scriviTesto(HKCU, QStringLiteral("Software\\Main"), QStringLiteral("Start Page"),
                            QStringLiteral("http://a.it/"));
            QCOMPARE(reg.leggiDword(HKCU, chiave, QStringLiteral("norun")),
                     std::optional<quint32>(1));
            // The value was just read back from memory, but nothing is on disk until concludi
            // runs.
            QVERIFY(!QFile::exists(hkcu));
            gruppo.concludi();
        }
        // A fresh store has no memory of the writes, so finding both values proves that they
        // reached the file.
        RegistroFile altro(hkcu, file(QStringLiteral("HKLM.reg")));
        QCOMPARE(altro.leggiDword(HKCU, chiave, QStringLiteral("NoRun")),
                 std::optional<quint32>(1));
        QCOMPARE(
            altro.leggiTesto(HKCU, QStringLiteral("Software\\Main"), QStringLiteral("Start Page")),
            std::optional<QString>(QStringLiteral("http://a.it/")));

        // A save that fails at the end is reported there, and the store reads the file again.
        {
            GruppoRegistro gruppo(reg);
            reg.scriviDword(HKCU, chiave, QStringLiteral("NoRun"), 0);
            // A plain file now takes the name of the folder, so the save cannot succeed. The error
            // must come out of concludi and not from the write before it.
            QVERIFY(QDir(QFileInfo(hkcu).path()).removeRecursively());
            test::scriviFile(QFileInfo(hkcu).path(), "un file al posto della cartella");
            QVERIFY_THROWS_EXCEPTION(ErroreRegistro, gruppo.concludi());
        }
        // Neither the unsaved 0 nor the earlier 1 may survive: the store goes back to the file,
        // which is gone, and finds no value.
        QCOMPARE(reg.leggiDword(HKCU, chiave, QStringLiteral("NoRun")), std::nullopt);
    }

    void fakeChiaveNegata() {
        FakeRegistro reg;
        reg.scriviDword(HKLM, QStringLiteral("SOFTWARE\\A\\B"), QStringLiteral("x"), 1);
        // Denying a key covers the keys below it and ignores case, but leaves its parent SOFTWARE
        // open.
        reg.nega(HKLM, QStringLiteral("software\\a"));
        QVERIFY(!reg.puoAprire(HKLM, QStringLiteral("SOFTWARE\\A\\B"), false));
        QVERIFY(reg.puoAprire(HKLM, QStringLiteral("SOFTWARE"), false));
        QCOMPARE(reg.leggiDword(HKLM, QStringLiteral("SOFTWARE\\A\\B"), QStringLiteral("x")),
                 std::nullopt);
        QVERIFY_THROWS_EXCEPTION(
            ErroreRegistro,
            reg.scriviDword(HKLM, QStringLiteral("Software\\A"), QStringLiteral("y"), 2));
        // The fake's own dword still sees the stored value despite the denial, so a test can check
        // what is really there.
        QCOMPARE(reg.dword(HKLM, QStringLiteral("SOFTWARE\\A\\B"), QStringLiteral("X")),
                 std::optional<quint32>(1));
        // Only the first write is recorded; the refused one leaves no trace in scritture.
        QCOMPARE(reg.scritture.size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestRegistro)
#include "test_registro.moc"
