/*
 * Checks which addresses a restricted customer may open, how the current domain is derived from an
 * address, and what happens when a browser raises its events. Each case builds its own
 * AmbienteNavigazione, sets the session state and then calls Navigazione directly or through a
 * FakeBrowser joined with collega(). Results are read from the session state, the recorded
 * messages and the answers given to the browser.
 */
#include "Ambiente.h"
#include "finti/FakeBrowser.h"

#include <QTest>

using namespace zt;

namespace {
const QString kRifiuto = QStringLiteral("L'accesso alla pagina \"%1\" è stato negato a causa delle "
                                        "restrizioni impostate sull'account.");
}

class TestFiltro : public QObject {
    Q_OBJECT

private slots:
    void paginaAccettata_data() {
        QTest::addColumn<bool>("limitato");
        QTest::addColumn<QString>("dominio");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accettata");
        QTest::addColumn<QString>("dominioDopo");
        QTest::addColumn<QString>("mostrato"); // the address in the refusal; null: no refusal
        const QString d = QStringLiteral("NEGOZIO.IT/");
        // A marker of its own is needed for "no refusal", because an empty address is a real
        // expected value: both an empty url and a lone "/" are refused with nothing between the
        // quotes.
        const QString nessuno = QStringLiteral("<nessun rifiuto>");
        QTest::newRow("about:blank")
            << true << d << QStringLiteral("about:blank") << true << d << nessuno;
        // The blank page is recognised anywhere in the address and in any case, and accepting it
        // leaves the current domain as it was.
        QTest::newRow("about:blank maiuscolo in mezzo")
            << true << d << QStringLiteral("res://x/ABOUT:BLANK#y") << true << d << nessuno;
        QTest::newRow("javascript ovunque")
            << true << d << QStringLiteral("http://x.com/?a=JavaScript") << true << d << nessuno;
        QTest::newRow("utente libero")
            << false << d << QStringLiteral("http://qualsiasi.com/") << true << d << nessuno;
        QTest::newRow("dominio in altre lettere")
            << true << d << QStringLiteral("http://www.Negozio.it/pagina") << true << d << nessuno;
        QTest::newRow("dominio nella query")
            << true << d << QStringLiteral("http://cerca.com/?q=negozio.it/") << true << d
            << nessuno;
        // Every string contains the empty string, so an unset domain has to be ruled out
        // explicitly or it would match each address.
        QTest::newRow("dominio vuoto non si trova")
            << true << QString() << QStringLiteral("http://x.com") << false << QString()
            << QStringLiteral("http://x.com");
        QTest::newRow("preferito esatto")
            << true << d << QStringLiteral("http://www.sito.it/pagine/indice.html") << true
            << QStringLiteral("SITO.IT/PAGINE/INDICE.HTML") << nessuno;
        // A final slash is dropped before the comparison, so the result is the same as in the row
        // above.
        QTest::newRow("preferito con barra finale")
            << true << d << QStringLiteral("http://www.sito.it/pagine/indice.html/") << true
            << QStringLiteral("SITO.IT/PAGINE/INDICE.HTML") << nessuno;
        QTest::newRow("parte iniziale di un preferito")
            << true << d << QStringLiteral("HTTP://www.sito.it/") << true
            << QStringLiteral("SITO.IT") << nessuno;
        // The match does not work the other way round: an address longer than the favourite is
        // refused, and the domain stays unchanged.
        QTest::newRow("sotto un preferito")
            << true << d << QStringLiteral("http://www.sito.it/pagine/indice.html/altro") << false
            << d << QStringLiteral("http://www.sito.it/pagine/indice.html/altro");
        QTest::newRow("secondo preferito") << true << d << QStringLiteral("http://altro.org")
                                           << true << QStringLiteral("ALTRO.ORG") << nessuno;
        QTest::newRow("pagina iniziale dopo i preferiti")
            << true << d << QStringLiteral("http://www.comune.it/") << true
            << QStringLiteral("COMUNE.IT") << nessuno;
        QTest::newRow("rifiutata mostrata senza barra finale")
            << true << d << QStringLiteral("http://cattivo.com/") << false << d
            << QStringLiteral("http://cattivo.com");
        // An empty address would count as the beginning of every favourite, so it must be refused
        // before that comparison. The lone slash in the next row becomes empty once its slash is
        // dropped.
        QTest::newRow("indirizzo vuoto") << true << d << QString() << false << d << QString();
        QTest::newRow("solo una barra")
            << true << d << QStringLiteral("/") << false << d << QString();
        QTest::newRow("senza due punti") << true << d << QStringLiteral("www.sito.it") << false << d
                                         << QStringLiteral("www.sito.it");
        QTest::newRow("lettere accentate non cambiano")
            << true << QStringLiteral("CITTà.IT") << QStringLiteral("http://città.it") << true
            << QStringLiteral("CITTà.IT") << nessuno;
    }
    void paginaAccettata() {
        QFETCH(bool, limitato);
        QFETCH(QString, dominio);
        QFETCH(QString, url);
        QFETCH(bool, accettata);
        QFETCH(QString, dominioDopo);
        QFETCH(QString, mostrato);
        AmbienteNavigazione a;
        a.config.HomePage = QStringLiteral("http://www.comune.it/home");
        // The favourites are given in capitals, the form in which the address is compared with
        // them, while the home page above keeps its own case.
        a.stato.UrlPreferiti = {QStringLiteral("HTTP://WWW.SITO.IT/PAGINE/INDICE.HTML"),
                                QStringLiteral("HTTP://ALTRO.ORG")};
        a.stato.LinkEsterniDisabilitati = limitato;
        a.stato.DominioCorrenteSessione = dominio;
        QCOMPARE(a.navigazione.PaginaAccettata(url), accettata);
        QCOMPARE(a.stato.DominioCorrenteSessione, dominioDopo);
        if (mostrato == QLatin1String("<nessun rifiuto>")) {
            QVERIFY(a.messaggi.voci.empty());
        } else {
            QCOMPARE(a.messaggi.testi(), QStringList{kRifiuto.arg(mostrato)});
            QCOMPARE(int(a.messaggi.voci[0].via), int(FakeMessaggi::Via::MessageBox));
            // A refusal also brings the window to the front, exactly once.
            QCOMPARE(a.portateInPrimoPiano, 1);
        }
    }

    void dominio_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("dominio");
        QTest::newRow("host con www e percorso")
            << QStringLiteral("http://www.sito.it/pagina") << QStringLiteral("SITO.IT/PAGINA");
        QTest::newRow("host senza www")
            << QStringLiteral("https://esempio.org") << QStringLiteral("ESEMPIO.ORG");
        QTest::newRow("senza due punti con www")
            << QStringLiteral("www.sito.it") << QStringLiteral("W.SITO.IT");
        QTest::newRow("senza due punti") << QStringLiteral("sito.it") << QStringLiteral("TO.IT");
        QTest::newRow("www solo il primo")
            << QStringLiteral("HTTP://WWW.X.IT/WWW.Y") << QStringLiteral("X.IT/WWW.Y");
        QTest::newRow("www dentro l'host")
            << QStringLiteral("http://sub.www.x.it") << QStringLiteral("X.IT");
        QTest::newRow("barra rovescia contata nell'indirizzo")
            << QStringLiteral("http://a.it\\b\\c") << QStringLiteral("A.IT\\B\\C");
        // Here the address loses its first two characters and also its last: "ab\cd" gives "\C".
        // The row above keeps its whole tail.
        QTest::newRow("barra rovescia che taglia")
            << QStringLiteral("ab\\cd") << QStringLiteral("\\C");
        QTest::newRow("vuoto") << QString() << QString();
    }
    void dominio() {
        QFETCH(QString, url);
        QFETCH(QString, dominio);
        AmbienteNavigazione a;
        a.navigazione.ImpostaDominiocorrente(url);
        // The domain is held in both the session state and the client configuration, and one call
        // must update the two together.
        QCOMPARE(a.stato.DominioCorrenteSessione, dominio);
        QCOMPARE(a.client.DominioCorrente, dominio);
    }

    void eventiDelBrowser() {
        AmbienteNavigazione a;
        FakeBrowser browser;
        // The browser has to be joined first: the filter and the log are reached only through its
        // events.
        a.navigazione.collega(browser);
        a.stato.LinkEsterniDisabilitati = true;
        a.stato.DominioCorrenteSessione = QStringLiteral("NEGOZIO.IT");
        QVERIFY(browser.naviga(QStringLiteral("http://www.negozio.it/a")));
        QVERIFY(browser.naviga(QStringLiteral("about:blank")));
        QVERIFY(!browser.naviga(QStringLiteral("http://fuori.com/")));
        // Moves the clock from 10:00:00 to 10:01:01, so the two log lines show that each page is
        // stamped with its own time.
        a.clock.avanzaSecondi(61);
        browser.caricaFinestra(QStringLiteral("http://fuori.com/popup"));
        browser.caricaFinestra(QString());
        browser.caricaFinestra(QStringLiteral("About:Blank"));
        // The log holds the accepted page and the loaded window. The refused address, the empty
        // one and the blank page in either spelling leave no line.
        QCOMPARE(a.stato.SessionLog,
                 QStringLiteral("15/12/2026*10:00:00*http://www.negozio.it/a\r\n"
                                "15/12/2026*10:01:01*http://fuori.com/popup\r\n"));
        // Just one message, from the refused navigation, with the address shown without its final
        // slash.
        QCOMPARE(a.messaggi.testi(), QStringList{kRifiuto.arg(QStringLiteral("http://fuori.com"))});
    }

    void nuovaFinestra_data() {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("fallisce");
        QTest::newRow("con menu") << true << false;
        QTest::newRow("senza menu") << false << false;
        QTest::newRow("browser non disponibile") << true << true;
    }
    void nuovaFinestra() {
        QFETCH(bool, menu);
        QFETCH(bool, fallisce);
        AmbienteNavigazione a;
        FakeBrowser browser;
        browser.fallisci = fallisce;
        a.navigazione.collega(browser);
        a.stato.VisualizzaMenuIEUtente = menu;
        std::optional<qint64> finestra;
        // Starts as true, so the false expected below can only have been set by the answer.
        bool annulla = true;
        int risposte = 0;
        // The answer is received through references to local variables and counted right after the
        // call, so it has to arrive before newWindow returns, and only once.
        browser.gestori.newWindow([&](std::optional<qint64> f, bool annullata) {
            ++risposte;
            finestra = f;
            annulla = annullata;
        });
        QCOMPARE(risposte, 1);
        // Without a window the browser opens the page its own way.
        QVERIFY(!annulla);
        if (fallisce) {
            QVERIFY(!finestra);
            QCOMPARE(a.messaggi.testi(),
                     QStringList{QStringLiteral("Impossibile aprire la pagina.")});
            // The checks that follow concern a window that was opened, and in this case there is
            // none.
            return;
        }
        QCOMPARE(finestra, std::optional<qint64>(4242));
        QCOMPARE(browser.aperture.size(), 1);
        // The session's menu setting must reach the browser unchanged, whether on or off.
        QCOMPARE(browser.aperture[0].mostraMenu, menu);
        QVERIFY(a.messaggi.voci.empty());
    }
};

QTEST_GUILESS_MAIN(TestFiltro)
#include "test_filtro.moc"
