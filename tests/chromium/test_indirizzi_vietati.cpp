// Which addresses a customer's page may never show.
#include "platform/chromium/IndirizziVietati.h"

#include <QtTest>

// Each row is one address and the answer expected of indirizzoVietato(), with near pairs that
// differ in a single respect.
class TestIndirizziVietati : public QObject {
    Q_OBJECT
private slots:
    void indirizzi_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("vietato");
        QTest::newRow("sito") << "http://127.0.0.1:8080/" << false;
        QTest::newRow("sito sicuro") << "https://example.org/a?b#c" << false;
        QTest::newRow("pagina vuota") << "about:blank" << false;
        QTest::newRow("pagina vuota con frammento") << "about:blank#x" << false;
        // Nothing follows the comma, so this is an empty page. The later row with a script after
        // the same prefix is forbidden, so matching the prefix is not enough.
        QTest::newRow("pagina vuota delle app") << "data:text/html," << false;
        QTest::newRow("cornice del browser") << "chrome://omnibox-popup.top-chrome/" << false;
        QTest::newRow("vuoto") << "" << false;
        QTest::newRow("file") << "file:///etc/passwd" << true;
        // Neither the leading space nor the capitals may hide the scheme.
        QTest::newRow("file maiuscolo") << " FILE:///etc/" << true;
        QTest::newRow("impostazioni") << "chrome://settings/" << true;
        QTest::newRow("non fidate") << "chrome-untrusted://terminal/" << true;
        QTest::newRow("estensioni") << "chrome-extension://abc/x.html" << true;
        // The inner address is allowed on its own; the outer scheme decides.
        QTest::newRow("sorgente") << "view-source:http://127.0.0.1:8080/" << true;
        QTest::newRow("strumenti") << "devtools://devtools/bundled/inspector.html" << true;
        QTest::newRow("about") << "about:version" << true;
        QTest::newRow("documento in linea") << "data:text/html,<script>1</script>" << true;
        QTest::newRow("file system") << "filesystem:http://a/temporary/x" << true;
    }
    void indirizzi() {
        QFETCH(QString, url);
        QFETCH(bool, vietato);
        QCOMPARE(zt::indirizzoVietato(url), vietato);
    }
};

QTEST_GUILESS_MAIN(TestIndirizziVietati)
#include "test_indirizzi_vietati.moc"
