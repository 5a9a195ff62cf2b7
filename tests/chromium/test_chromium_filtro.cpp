// The program's own page filter watching a real headless Chromium on two loopback sites.
#include "browsing/Ambiente.h"
#include "chromium/AttesaBrowser.h"
#include "chromium/ServerProva.h"
#include "platform/chromium/ChromiumBrowser.h"

#include <QtTest>

using namespace zt;
using namespace zt::test;

namespace {
// Milliseconds, so one minute for each wait on the browser. The QTRY macros return as soon as
// their condition holds, so the long limit costs time only in a failing run.
constexpr int kAttesa = 60000;
}

// QtTest calls init() before and cleanup() after each test and each data row, so the requests,
// messages and session log a test reads are its own.
class TestChromiumFiltro : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProva> m_a;
    std::unique_ptr<ServerProva> m_b;
    std::unique_ptr<QTemporaryDir> m_profili;
    std::unique_ptr<AmbienteNavigazione> m_amb;
    // Declared last and so destroyed first, before the environment whose messages it was given and
    // the folder that holds its profiles.
    std::unique_ptr<ChromiumBrowser> m_browser;

    // Written for polling. While the document is loading the script gives an empty string, which
    // equals none of the addresses waited for, so the answer is true only for a fully loaded page
    // at exactly this address.
    bool mostra(qint64 finestra, const QString& url) {
        try {
            return valuta(*m_browser, finestra,
                          QStringLiteral("document.readyState == 'complete' ? "
                                         "location.href : ''"))
                       .toString() == url;
        } catch (const ErroreBrowser&) {
            return false; // the page changed under the evaluation
        }
    }
    void clic(qint64 finestra, const char* id) {
        valuta(*m_browser, finestra,
               QStringLiteral("document.getElementById('%1').click()").arg(id), true);
    }
    // Built from the filter's own template, so the tests look for the whole refusal message with
    // the refused address in it.
    QString rifiuto(const QString& url) const { return Navigazione::kTestoRifiuto.arg(url); }

private slots:
    void init() {
        // Two loopback addresses make two different hosts: whatever the first site's page takes
        // from the second is an external link to the filter.
        m_a = std::make_unique<ServerProva>(QStringLiteral("127.0.0.1"));
        m_b = std::make_unique<ServerProva>(QStringLiteral("127.0.0.2"));
        QVERIFY(m_a->inAscolto() && m_b->inAscolto());
        // One page offers every route under test. The single arg() fills all three %1 with the
        // second site's root, while the pop-up's address is relative and stays on the first site.
        m_a->pagina(QStringLiteral("/"),
                    QStringLiteral("<html><body><a id='altro' href='%1/pagina'>altro</a>"
                                   "<a id='preferito' href='%1/preferito'>preferito</a>"
                                   "<button id='apri' onclick=\"window.open('/popup')\">apri"
                                   "</button><iframe src='%1/cornice'></iframe></body></html>")
                        .arg(m_b->radice())
                        .toUtf8());
        m_a->pagina(QStringLiteral("/popup"), "<html><body>finestra</body></html>");
        m_b->pagina(QStringLiteral("/pagina"), "<html><body>altro</body></html>");
        m_b->pagina(QStringLiteral("/cornice"), "<html><body>cornice</body></html>");
        m_b->pagina(QStringLiteral("/preferito"), "<html><body>preferito</body></html>");

        m_profili = std::make_unique<QTemporaryDir>();
        m_amb = std::make_unique<AmbienteNavigazione>();
        m_amb->config.HomePage = m_a->url(QStringLiteral("/"));
        OpzioniChromium o;
        o.headless = true;
        o.cartellaProfili = m_profili->path();
        m_browser = std::make_unique<ChromiumBrowser>(o, m_amb->messaggi);
        // Connected before any window is opened, so the first page load already goes through the
        // filter.
        m_amb->navigazione.collega(*m_browser);
    }

    void cleanup() {
        // Also on failure: no browser outlives its test.
        m_browser->chiudi();
        // Dropped here because the next init() replaces the environment while this browser would
        // still exist.
        m_browser.reset();
    }

    // With external links disabled, the frame and the plain link must be refused and the favourite
    // must open. The frame needs no click: loading the home page is enough to ask for it.
    void utenteLimitato() {
        auto& stato = m_amb->stato;
        stato.LinkEsterniDisabilitati = true;
        stato.UrlPreferiti = {Navigazione::maiuscole(m_b->url("/preferito"))};
        m_amb->navigazione.ImpostaDominiocorrente(m_amb->config.HomePage);
        const QString casa = m_a->url("/");

        const qint64 id = apri(*m_browser, false, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, casa), kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(m_amb->messaggi.testi().contains(rifiuto(m_b->url("/cornice"))),
                                 kAttesa);

        // A value on the window object is lost when the document is replaced, even by the same
        // address. Reading back the home address followed by " 7" therefore proves the page was
        // never left.
        valuta(*m_browser, id, QStringLiteral("window.segno = 7"));
        clic(id, "altro");
        QTRY_VERIFY_WITH_TIMEOUT(m_amb->messaggi.testi().contains(rifiuto(m_b->url("/pagina"))),
                                 kAttesa);
        // Give a navigation that got through the time to replace the page before looking.
        QCOMPARE(valuta(*m_browser, id,
                        QStringLiteral("new Promise(r => setTimeout(() => "
                                       "r(location.href + ' ' + window.segno), 1500))"))
                     .toString(),
                 casa + QStringLiteral(" 7"));
        // Refusal has to come before the network: the second site has seen no request at all, not
        // even for the frame. This must be checked before the favourite is clicked, which does
        // reach that site.
        QVERIFY(m_b->richieste().isEmpty());

        clic(id, "preferito");
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, m_b->url("/preferito")), kAttesa);
        QCOMPARE(stato.DominioCorrenteSessione,
                 Navigazione::maiuscole(m_b->url("/preferito")).mid(7));
        QCOMPARE(m_b->richiestePagine(), QStringList{"/preferito"});
        // The line end matters: the home address is the beginning of every other address on the
        // first site, so without it a different page's entry would match too.
        QVERIFY(stato.SessionLog.contains(casa + QStringLiteral("\r\n")));
        QVERIFY(stato.SessionLog.contains(m_b->url("/preferito")));
        QVERIFY(!stato.SessionLog.contains(m_b->url("/pagina")));
        QVERIFY(!stato.SessionLog.contains(m_b->url("/cornice")));
    }

    void popupConIDirittiDellUtente_data() {
        QTest::addColumn<bool>("menu");
        QTest::newRow("menu nascosti") << false;
        QTest::newRow("menu mostrati") << true;
    }

    // A pop-up opened by the page must get menus exactly when the user has them, so senzaMenu() is
    // compared with the opposite of the row's value.
    void popupConIDirittiDellUtente() {
        QFETCH(bool, menu);
        m_amb->stato.VisualizzaMenuIEUtente = menu;
        const QString casa = m_a->url("/");
        const QString popup = m_a->url("/popup");
        const qint64 id = apri(*m_browser, true, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, casa), kAttesa);
        clic(id, "apri");
        // The pop-up's page ends up in the window the handler made, and the page's own
        // pop-up goes. Both happen asynchronously, and for a moment the page's own pop-up can
        // be the second window: wait for the settled state as a whole.
        const auto sistemata = [&] {
            // The opener is taken out of the list and exactly one window must remain. The size is
            // tested first, which keeps front() from being called on an empty list. The count of
            // page addresses then shows that the page's own pop-up is gone and not merely hidden
            // from the window list.
            auto finestre = m_browser->finestre();
            finestre.removeOne(id);
            return finestre.size() == 1 && mostra(finestre.front(), popup) &&
                   m_browser->senzaMenu(finestre.front()) == !menu &&
                   indirizziPagine(*m_browser).count(popup) == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sistemata(), kAttesa);
        // Exactly two occurrences are expected, and they are waited for because the log can lag
        // behind the windows.
        QTRY_COMPARE_WITH_TIMEOUT(m_amb->stato.SessionLog.count(popup), 2, kAttesa);
        QVERIFY(m_amb->messaggi.voci.empty());
    }
};

QTEST_GUILESS_MAIN(TestChromiumFiltro)
#include "test_chromium_filtro.moc"
