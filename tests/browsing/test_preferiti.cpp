/*
 * Checks what CreaPreferiti leaves behind when it turns the table of favourites into shortcut
 * files, a list of upper-case addresses and the browser's own list. Each test builds its own
 * AmbienteNavigazione, prepares rows, folders or an earlier state, calls CreaPreferiti once and
 * then looks at the result on disk and in memory. The last two cases make the call throw
 * ErrorePreferiti, to fix how far the work gets before the error and what the error says.
 */
#include "Ambiente.h"
#include "finti/FakeBrowser.h"
#include "support/Supporto.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

using namespace zt;

namespace {
// The exact bytes expected in a shortcut, CRLF line ends included. The address comes as raw bytes
// because a file holds it in the code page, while the program folder is encoded as UTF-8.
QByteArray scorciatoia(const QByteArray& url, const QString& programma) {
    return "[InternetShortcut]\r\nURL=" + url + "\r\nIconFile=" + programma.toUtf8() +
           "/Preferiti/Preferiti.ico\r\nIconIndex=0\r\n";
}
} // namespace

class TestPreferiti : public QObject {
    Q_OBJECT

private slots:
    void fileScritti() {
        AmbienteNavigazione a;
        FakeBrowser browser;
        a.navigazione.collega(browser);
        const QString cartella = a.dir.filePath(QStringLiteral("Preferiti/Preferiti"));
        // The subfolder has to exist beforehand: a name that points into a missing one is refused,
        // as the first row of rigaRifiutata shows.
        QVERIFY(QDir().mkpath(cartella + QStringLiteral("/sotto")));
        test::scriviFile(cartella + QStringLiteral("/Vecchio.url"), "resta");
        a.stato.UrlPreferiti = {QStringLiteral("HTTP://DI.PRIMA")};
        // The rows cover a repeated name, an empty name, a backslash that leads into a subfolder,
        // and letters beyond ASCII.
        a.righe = {{QStringLiteral("Sito Uno"), QStringLiteral("http://www.Sito.it/a")},
                   {QStringLiteral("Sito Uno"), QStringLiteral("http://dopo.it")},
                   {QString(), QStringLiteral("http://vuoto.it")},
                   {QStringLiteral("sotto\\Interno"), QStringLiteral("http://sub.it")},
                   {QStringLiteral("Città"), QStringLiteral("http://città.it/è")}};
        a.navigazione.CreaPreferiti();

        const QString p = a.dir.path();
        // Both "Sito Uno" rows write the same file, so the later address replaces the earlier one.
        QCOMPARE(test::leggiFile(cartella + QStringLiteral("/Sito Uno.url")),
                 scorciatoia("http://dopo.it", p));
        // An empty name leaves only the extension; the leading dot hides the file on Unix, hence
        // QDir::Hidden in the count below.
        QCOMPARE(test::leggiFile(cartella + QStringLiteral("/.url")),
                 scorciatoia("http://vuoto.it", p));
        QCOMPARE(test::leggiFile(cartella + QStringLiteral("/sotto/Interno.url")),
                 scorciatoia("http://sub.it", p));
        // Single bytes of the workstation's code page, in the name too (UTF-8 on disk).
        QCOMPARE(test::leggiFile(cartella + QStringLiteral("/Città.url")),
                 scorciatoia("http://citt\xe0.it/\xe8", p));
        QCOMPARE(test::leggiFile(cartella + QStringLiteral("/Vecchio.url")), QByteArray("resta"));
        // Five rows, less one repeated name and one file in the subfolder, which entryList does
        // not enter, plus the old Vecchio.url: 5 - 1 - 1 + 1 = 4.
        QCOMPARE(QDir(cartella).entryList(QDir::Files | QDir::Hidden).size(), 4);
        // The earlier address is gone, and both "Sito Uno" addresses stay although they share a
        // file. Upper case touches ASCII letters only: "città" becomes "CITTà".
        QCOMPARE(
            a.stato.UrlPreferiti,
            QStringList({QStringLiteral("HTTP://WWW.SITO.IT/A"), QStringLiteral("HTTP://DOPO.IT"),
                         QStringLiteral("HTTP://VUOTO.IT"), QStringLiteral("HTTP://SUB.IT"),
                         QStringLiteral("HTTP://CITTà.IT/è")}));
        // The browser gets one entry per row, repeated name included, with name and address as the
        // table has them.
        QCOMPARE(browser.preferiti.size(), 5);
        QCOMPARE(browser.preferiti[4].nome, QStringLiteral("Città"));
        QCOMPARE(browser.preferiti[4].url, QStringLiteral("http://città.it/è"));
    }

    // With no rows the folder is still created, and the old list is emptied rather than kept.
    void tabellaVuota() {
        AmbienteNavigazione a;
        a.stato.UrlPreferiti = {QStringLiteral("HTTP://DI.PRIMA")};
        a.navigazione.CreaPreferiti();
        QVERIFY(QFileInfo(a.dir.filePath(QStringLiteral("Preferiti/Preferiti"))).isDir());
        QVERIFY(a.stato.UrlPreferiti.isEmpty());
    }

    void rigaRifiutata_data() {
        QTest::addColumn<QString>("sito");
        QTest::newRow("sottocartella mancante") << QStringLiteral("manca\\x");
        // From Preferiti/Preferiti, two steps up would put the file directly in the program
        // folder, where the scan at the end of the test would find it.
        QTest::newRow("risale con barre rovesce") << QStringLiteral("..\\..\\fuori");
        QTest::newRow("risale dentro e fuori") << QStringLiteral("a\\..\\..\\..\\fuori");
        QTest::newRow("percorso assoluto") << QStringLiteral("\\tmp\\fuori");
        QTest::newRow("barra") << QStringLiteral("a/b");
        QTest::newRow("due punti") << QStringLiteral("c:fuori");
        QTest::newRow("asterisco") << QStringLiteral("a*");
        QTest::newRow("virgolette") << QStringLiteral("\"a\"");
        QTest::newRow("barra verticale") << QStringLiteral("a|b");
    }
    void rigaRifiutata() {
        QFETCH(QString, sito);
        AmbienteNavigazione a;
        a.righe = {{QStringLiteral("Buono"), QStringLiteral("http://buono.it")},
                   {sito, QStringLiteral("http://cattivo.it")},
                   {QStringLiteral("Dopo"), QStringLiteral("http://dopo.it")}};
        // The bad row stands between two good ones: the first keeps its file and its list entry,
        // and the third is never reached. Nothing is rolled back.
        QVERIFY_THROWS_EXCEPTION(ErrorePreferiti, a.navigazione.CreaPreferiti());
        const QString cartella = a.dir.filePath(QStringLiteral("Preferiti/Preferiti"));
        QVERIFY(QFileInfo::exists(cartella + QStringLiteral("/Buono.url")));
        QVERIFY(!QFileInfo::exists(cartella + QStringLiteral("/Dopo.url")));
        QCOMPARE(a.stato.UrlPreferiti, QStringList{QStringLiteral("HTTP://BUONO.IT")});
        // Nothing was written anywhere else in the program folder.
        QStringList tutti;
        QDirIterator it(a.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            tutti << QDir(a.dir.path()).relativeFilePath(it.next());
        QCOMPARE(tutti, QStringList{QStringLiteral("Preferiti/Preferiti/Buono.url")});
    }

    // A plain file already holds the name of the outer folder, so the folder cannot be made; the
    // message names that outer path, not the inner one.
    void cartellaImpossibile() {
        AmbienteNavigazione a;
        test::scriviFile(a.dir.filePath(QStringLiteral("Preferiti")), "un file");
        a.stato.UrlPreferiti = {QStringLiteral("HTTP://DI.PRIMA")};
        try {
            a.navigazione.CreaPreferiti();
            // QFAIL returns from the test by itself, so a call that does not throw cannot end as a
            // pass.
            QFAIL("nessun errore");
        } catch (const ErrorePreferiti& e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("Impossibile creare la cartella %1.")
                         .arg(a.dir.filePath(QStringLiteral("Preferiti"))));
        }
    }
};

QTEST_GUILESS_MAIN(TestPreferiti)
#include "test_preferiti.moc"
