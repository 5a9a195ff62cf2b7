// End-to-end tests of the Chromium browser and its window monitor: a real headless Chromium on
// pages served from two loopback sites by the test itself.
#include "chromium/AttesaBrowser.h"
#include "chromium/ServerProva.h"
#include "finti/FakeMessaggi.h"
#include "platform/chromium/ChromiumBrowser.h"
#include "platform/messages/IMessaggi.h"
#include "support/ProcessoLegato.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace zt;
using namespace zt::test;

namespace {

// Puts a ChromiumBrowser in front of two local servers and checks what its handlers report against
// what the servers were asked for. Before a test, init() builds new servers, a new profile folder
// and a blank filter; most tests then call browser(), which connects the filter before a window is
// opened. Navigations come back through the handlers into the filter's lists, which the tests
// compare with the servers' request logs. Browser work is asynchronous, so steps are polled for,
// up to kAttesa milliseconds, before the next one is taken. cleanup() closes the browser while
// servers and filter still exist.
constexpr int kAttesa = 60000;

// Stands in for the page filter: a restricted user stays on the current site unless the
// address is a favourite, which moves the site there. Records what the monitor reports.
struct FiltroProva {
    bool limitato = false;
    QString sito;
    // Whole addresses compared as strings, so a favourite matches with its exact path, query and
    // fragment.
    QStringList preferiti;
    // Addresses put to the filter, refused ones included. An address found here but absent from
    // registro was seen and stopped.
    QStringList esaminati;
    // Allowed addresses in the order they were asked about; the tests compare whole lists, so
    // order and duplicates count.
    QStringList registro;
    QStringList finestre;
    // Left empty, a new window is answered with no window and no cancellation. It is looked up at
    // each call, so a test may set it after the browser has its handlers.
    std::function<void(const IBrowser::RispostaNuovaFinestra&)> nuovaFinestra;
    int richiesteNuovaFinestra = 0;

    // The handlers capture this, so the filter must stay at the same address while the browser can
    // call them. That is why init() assigns a blank value into m_filtro and does not build another
    // object.
    IBrowser::Gestori gestori() {
        IBrowser::Gestori g;
        g.beforeNavigate = [this](const QString& url, bool& annulla) {
            esaminati << url;
            const QUrl u(url);
            const QString host = u.host() + ':' + QString::number(u.port());
            bool ok = !limitato || host == sito;
            // Reached by a restricted user off the site. For an unrestricted one ok is already
            // true, so sito does not move.
            if (!ok && preferiti.contains(url)) {
                ok = true;
                sito = host;
            }
            annulla = !ok;
            if (ok)
                registro << url;
        };
        g.windowLoad = [this](const QString& url) { finestre << url; };
        // The answer is taken by value because a handler may keep a copy and call it later, once
        // its own window exists.
        g.newWindow = [this](IBrowser::RispostaNuovaFinestra rispondi) {
            // Counted before the handler runs, so a handler that throws is counted too.
            ++richiesteNuovaFinestra;
            if (nuovaFinestra)
                nuovaFinestra(rispondi);
            else
                rispondi(std::nullopt, false);
        };
        return g;
    }
};

// QJsonValue::toString gives an empty string for a number, a bool or null, so scripts read through
// here have to produce text themselves.
QString testoDi(const QJsonValue& v) {
    return v.toString();
}

} // namespace

// Members are destroyed in reverse order, so m_browser goes before the filter, the messages and
// the profile folder it was set up with.
class TestChromium : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProva> m_a;
    std::unique_ptr<ServerProva> m_b;
    std::unique_ptr<QTemporaryDir> m_profili;
    FakeMessaggi m_messaggi;
    FiltroProva m_filtro;
    std::unique_ptr<ChromiumBrowser> m_browser;
    // Set by finestreSulloSchermo alone; in cleanup() a non-null value also means that DISPLAY has
    // to be put back.
    std::unique_ptr<QProcess> m_xvfb;
    QByteArray m_displayPrima;

    // Profiles go under the test's temporary folder, which lets profiliRimasti() see what a
    // browser left behind.
    OpzioniChromium opzioni() const {
        OpzioniChromium o;
        o.headless = true;
        o.cartellaProfili = m_profili->path();
        return o;
    }

    // The handlers are attached before the browser is handed out, so the first navigation is
    // already filtered. The reference lasts until the next call of either overload or until
    // cleanup().
    ChromiumBrowser& browser(OpzioniChromium o) {
        m_browser = std::make_unique<ChromiumBrowser>(o, m_messaggi);
        m_browser->impostaGestori(m_filtro.gestori());
        return *m_browser;
    }
    ChromiumBrowser& browser() {
        m_browser = std::make_unique<ChromiumBrowser>(opzioni(), m_messaggi);
        m_browser->impostaGestori(m_filtro.gestori());
        return *m_browser;
    }

    // The value of a script in the window, or empty while the page changes under it.
    QString leggi(qint64 finestra, const QString& script) {
        // A navigation can take the page away while the script runs. Turning that error into an
        // empty string lets a QTRY loop simply ask again.
        try {
            return testoDi(valuta(*m_browser, finestra, script));
        } catch (const ErroreBrowser&) {
            return {};
        }
    }

    // True once the document has finished loading at exactly this address. While it loads the
    // script gives '', which matches no page address; the comparison is on text, so the root needs
    // its final slash.
    bool mostra(qint64 finestra, const QString& url) {
        return leggi(finestra, QStringLiteral("document.readyState == 'complete' ? "
                                              "location.href : ''")) == url;
    }

    // Errors are not caught here as they are in leggi(), so wait for mostra() first. The id goes
    // into a quoted script string and must not contain a quote.
    void clic(qint64 finestra, const char* id) {
        valuta(*m_browser, finestra,
               QStringLiteral("document.getElementById('%1').click()").arg(id), true);
    }

    QStringList profiliRimasti() const {
        return QDir(m_profili->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

private slots:
    // Qt runs this before each test function and again for each data row, so request logs,
    // profiles and the filter's lists start empty every time.
    void init() {
        m_a = std::make_unique<ServerProva>(QStringLiteral("127.0.0.1"));
        m_b = std::make_unique<ServerProva>(QStringLiteral("127.0.0.2"));
        QVERIFY(m_a->inAscolto());
        QVERIFY(m_b->inAscolto());
        m_profili = std::make_unique<QTemporaryDir>();
        m_filtro = FiltroProva{};
        m_filtro.sito =
            QUrl(m_a->radice()).host() + ':' + QString::number(QUrl(m_a->radice()).port());
        m_messaggi.svuota();
        // The %1 marks become the second site's root. The iframe matters: loading this page alone
        // already causes a navigation to the other site, which a restricted user must be refused.
        m_a->pagina(QStringLiteral("/"),
                    QStringLiteral("<html><head><title>Casa</title></head><body><h1>Casa</h1>"
                                   "<a id='altro' href='%1/pagina'>altro sito</a>"
                                   "<a id='interno' href='/seconda'>seconda</a>"
                                   "<a id='rinvio' href='/rinvio'>rinvio</a>"
                                   "<a id='preferito' href='%1/preferito'>preferito</a>"
                                   "<button id='apri' onclick=\"window.open('/popup', '_blank', "
                                   "'width=300,height=200')\">apri</button>"
                                   "<iframe src='%1/cornice'></iframe></body></html>")
                        .arg(m_b->radice())
                        .toUtf8());
        m_a->pagina(QStringLiteral("/seconda"),
                    "<html><head><title>Seconda</title></head><body>seconda</body></html>");
        m_a->pagina(QStringLiteral("/popup"), "<html><body>finestra</body></html>");
        // The target carries a query and a fragment so that a test can tell this hop from a click
        // on the plain /pagina link, and see that the handler gets the address whole.
        m_a->rinvio(QStringLiteral("/rinvio"), m_b->url(QStringLiteral("/pagina?da=rinvio#qui")));
        m_b->pagina(QStringLiteral("/pagina"), "<html><body>altro sito</body></html>");
        m_b->pagina(QStringLiteral("/cornice"), "<html><body>cornice</body></html>");
        m_b->pagina(QStringLiteral("/preferito"), "<html><body>preferito</body></html>");
    }

    void cleanup() {
        // Also on failure: no browser and no X server outlives its test.
        if (m_browser)
            m_browser->chiudi();
        // The browser is closed and destroyed before the X server its windows are on is stopped.
        m_browser.reset();
        if (m_xvfb) {
            // A polite stop first, then a forced one after ten seconds; the second wait collects
            // the process before its object is destroyed.
            m_xvfb->terminate();
            if (!m_xvfb->waitForFinished(10000))
                m_xvfb->kill();
            m_xvfb->waitForFinished(10000);
            m_xvfb.reset();
            if (m_displayPrima.isEmpty())
                qunsetenv("DISPLAY");
            else
                qputenv("DISPLAY", m_displayPrima);
        }
    }

    // On a real X server: "menus hidden" is an app window (titled by its page alone, classed
    // by its address), "menus shown" a normal browser window.
    void finestreSulloSchermo() {
        // Missing tools make the test fail instead of being skipped.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
                     !QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty(),
                 "Xvfb o xwininfo non installati (pacchetti xvfb, x11-utils)");
        m_xvfb = std::make_unique<QProcess>();
        legaAlTest(*m_xvfb, SIGTERM);
        // With -displayfd 1 the server picks a free display number and writes it on its standard
        // output, so the test cannot collide with a display already in use.
        m_xvfb->start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x800x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // Waiting for a full line ensures that the number is complete and that the server is ready
        // for clients.
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb->canReadLine(), kAttesa);
        m_displayPrima = qgetenv("DISPLAY");
        // Output "99\n" becomes ":99". This has to precede the browser's start, as the browser and
        // xwininfo inherit DISPLAY from the test process.
        qputenv("DISPLAY", ':' + m_xvfb->readLine().trimmed());

        auto o = opzioni();
        o.headless = false;
        m_browser = std::make_unique<ChromiumBrowser>(o, m_messaggi);
        m_browser->impostaGestori(m_filtro.gestori());
        const qint64 app = apri(*m_browser, false, m_a->url("/"));
        const qint64 normale = apri(*m_browser, true, m_a->url("/seconda"));
        QTRY_VERIFY_WITH_TIMEOUT(mostra(app, m_a->url("/")), kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(normale, m_a->url("/seconda")), kAttesa);
        QVERIFY(m_browser->senzaMenu(app));
        QVERIFY(!m_browser->senzaMenu(normale));

        // Asks the X server afresh at each call, because titles change as pages load. Titles may
        // repeat, hence the multi-hash.
        const auto classi = [] {
            QProcess x;
            x.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
            x.waitForFinished(30000);
            QMultiHash<QString, QString> perTitolo;
            // Captures the title and the first of the two class strings: "Seconda - Chromium":
            // ("chromium" "Chromium") gives "Seconda - Chromium" with the value chromium. Windows
            // that have no class do not match.
            static const QRegularExpression riga(QStringLiteral("\"([^\"]*)\": \\(\"([^\"]*)\""));
            for (const auto& m : riga.globalMatch(QString::fromUtf8(x.readAllStandardOutput())))
                perTitolo.insert(m.captured(1), m.captured(2));
            return perTitolo;
        };
        QTRY_VERIFY_WITH_TIMEOUT(classi().contains(QStringLiteral("Casa")) &&
                                     classi().contains(QStringLiteral("Seconda - Chromium")),
                                 kAttesa);
        // A missing title would give an empty value and pass this check, so the wait above for
        // both titles has to come first.
        QVERIFY(!classi().value(QStringLiteral("Casa")).startsWith(QStringLiteral("chromium")));
        QVERIFY(classi()
                    .value(QStringLiteral("Seconda - Chromium"))
                    .startsWith(QStringLiteral("chromium")));
        // The app window's navigations pass the monitor as well.
        QVERIFY(m_filtro.registro.contains(m_a->url("/")));
        QVERIFY(m_filtro.registro.contains(m_a->url("/seconda")));
    }

    void utenteLiberoRegistraOgniNavigazione() {
        auto& b = browser();
        const QString casa = m_a->url(QStringLiteral("/"));
        const qint64 id = apri(b, true, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, casa), kAttesa);
        // The frame must be recorded before the click: the list is compared in order below, and
        // leaving the page early could lose or move this entry.
        QTRY_VERIFY_WITH_TIMEOUT(m_filtro.registro.contains(m_b->url("/cornice")), kAttesa);
        clic(id, "altro");
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, m_b->url("/pagina")), kAttesa);

        QCOMPARE(m_filtro.registro, (QStringList{casa, m_b->url("/cornice"), m_b->url("/pagina")}));
        // The window is reported once, with the first page it showed.
        QCOMPARE(m_filtro.finestre, QStringList{casa});
        QCOMPARE(m_b->richiestePagine(), (QStringList{"/cornice", "/pagina"}));
    }

    void utenteLimitatoRestaSulSitoSalvoPreferiti() {
        m_filtro.limitato = true;
        m_filtro.preferiti = {m_b->url("/preferito")};
        auto& b = browser();
        const QString casa = m_a->url(QStringLiteral("/"));
        const qint64 id = apri(b, false, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, casa), kAttesa);
        // The other site's frame is held and refused before anything is asked of that site.
        QTRY_VERIFY_WITH_TIMEOUT(m_filtro.esaminati.contains(m_b->url("/cornice")), kAttesa);

        // The mark lives in the current document. If the page were replaced, or even reloaded at
        // the same address, the later reading would end in "undefined" and not in 42.
        valuta(b, id, QStringLiteral("window.segno = 42"));
        clic(id, "altro");
        QTRY_VERIFY_WITH_TIMEOUT(m_filtro.esaminati.contains(m_b->url("/pagina")), kAttesa);
        // Give a navigation that got through the time to replace the page before looking.
        const QString dopo = testoDi(
            valuta(b, id,
                   QStringLiteral("new Promise(r => setTimeout(() => r(location.href + ' ' + "
                                  "window.segno), 1500))")));
        QCOMPARE(dopo, casa + QStringLiteral(" 42"));
        // The servers' side of the proof: neither the frame nor the clicked link made a request
        // reach the second site.
        QVERIFY(m_b->richieste().isEmpty());
        QVERIFY(!m_filtro.registro.contains(m_b->url("/pagina")));

        // A page of the site that sends the browser on to the other site: the hop is seen too.
        clic(id, "rinvio");
        // Two questions are asked for one click: /rinvio belongs to the current site and is
        // allowed, then the redirect's target is refused.
        QTRY_VERIFY_WITH_TIMEOUT(m_filtro.esaminati.contains(m_b->url("/pagina?da=rinvio#qui")),
                                 kAttesa);
        QVERIFY(m_b->richieste().isEmpty());

        clic(id, "preferito");
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, m_b->url("/preferito")), kAttesa);
        // Allowing the favourite moved the filter's site to the second server.
        QCOMPARE(m_filtro.sito,
                 QUrl(m_b->radice()).host() + ':' + QString::number(QUrl(m_b->radice()).port()));
        QCOMPARE(m_b->richiestePagine(), QStringList{"/preferito"});
        // /rinvio is listed because the filter let it through, although its redirect was stopped;
        // /cornice and /pagina are absent because they were refused.
        QCOMPARE(m_filtro.registro,
                 (QStringList{casa, m_a->url("/rinvio"), m_b->url("/preferito")}));
    }

    void popupNellaFinestraDelGestore_data() {
        QTest::addColumn<bool>("menuUtente");
        QTest::newRow("menu nascosti") << false;
        QTest::newRow("menu mostrati") << true;
    }

    void popupNellaFinestraDelGestore() {
        QFETCH(bool, menuUtente);
        auto& b = browser();
        // Zero means that no window has been made yet, or that making it failed.
        qint64 fatta = 0;
        // The answer is given from inside apriFinestra's callback. The inner lambda copies
        // rispondi, since the reference received here may be gone by the time the window is ready.
        m_filtro.nuovaFinestra = [&](const IBrowser::RispostaNuovaFinestra& rispondi) {
            b.apriFinestra(menuUtente, QString(), [&, rispondi](std::optional<qint64> f) {
                fatta = f.value_or(0);
                rispondi(f, false);
            });
        };
        const QString casa = m_a->url(QStringLiteral("/"));
        const QString popup = m_a->url(QStringLiteral("/popup"));
        const qint64 id = apri(b, true, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, casa), kAttesa);
        clic(id, "apri");
        // The test on fatta comes first so that no script is sent to window 0.
        QTRY_VERIFY_WITH_TIMEOUT(fatta != 0 && mostra(fatta, popup), kAttesa);
        // The page's own pop-up gave its page away and is gone.
        QTRY_COMPARE_WITH_TIMEOUT(indirizziPagine(b).count(popup), 1, kAttesa);
        // Still one: the window the handler opened for itself did not come back as another
        // request.
        QCOMPARE(m_filtro.richiesteNuovaFinestra, 1);
        QCOMPARE(b.senzaMenu(fatta), !menuUtente);
        QTRY_VERIFY_WITH_TIMEOUT(m_filtro.finestre.contains(popup), kAttesa);
        QVERIFY(m_filtro.registro.contains(popup));
        QVERIFY(m_messaggi.voci.empty());
    }

    void popupAnnullatoOLasciatoAlBrowser_data() {
        QTest::addColumn<bool>("annulla");
        QTest::addColumn<bool>("finestraFallita");
        QTest::newRow("annullato") << true << false;
        QTest::newRow("a modo suo") << false << false;
        // The handler's window cannot be made: the message, then the browser's own way.
        QTest::newRow("finestra non creata") << false << true;
    }

    void popupAnnullatoOLasciatoAlBrowser() {
        QFETCH(bool, annulla);
        QFETCH(bool, finestraFallita);
        // In the failing row the exception leaves before rispondi is called, so the browser has to
        // settle the pop-up with no answer from the handler.
        m_filtro.nuovaFinestra = [&](const IBrowser::RispostaNuovaFinestra& rispondi) {
            if (finestraFallita)
                throw ErroreBrowser("Errore durante l'avvio di Chromium.");
            rispondi(std::nullopt, annulla);
        };
        auto& b = browser();
        const QString casa = m_a->url(QStringLiteral("/"));
        const qint64 id = apri(b, true, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, casa), kAttesa);
        clic(id, "apri");
        QTRY_COMPARE_WITH_TIMEOUT(m_filtro.richiesteNuovaFinestra, 1, kAttesa);
        // A second, plain navigation proves the browser went on past the pop-up.
        clic(id, "interno");
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, m_a->url("/seconda")), kAttesa);
        if (annulla) {
            // Only the opener is left.
            QTRY_COMPARE_WITH_TIMEOUT(indirizziPagine(b), QStringList{m_a->url("/seconda")},
                                      kAttesa);
            // Cancelling takes effect before the pop-up's page is requested from the server.
            QVERIFY(!m_a->richieste().contains(QStringLiteral("/popup")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_filtro.finestre.contains(m_a->url("/popup")), kAttesa);
            QVERIFY(m_filtro.registro.contains(m_a->url("/popup")));
        }
        // Exactly one message when the handler throws, and none when it cancels or declines, as
        // those are ordinary answers.
        QCOMPARE(m_messaggi.testi(),
                 finestraFallita ? QStringList{QStringLiteral("Impossibile aprire la pagina.")}
                                 : QStringList{});
    }

    void avvioFallitoDaErroreSenzaResti_data() {
        QTest::addColumn<QString>("eseguibile");
        // Two ways to fail: a program that cannot be started, and below one that starts and exits
        // at once.
        QTest::newRow("mancante") << QStringLiteral("/nessuna/cartella/chromium");
        QTest::newRow("esce subito") << QStringLiteral("/bin/false");
    }

    void avvioFallitoDaErroreSenzaResti() {
        QFETCH(QString, eseguibile);
        auto o = opzioni();
        o.eseguibile = eseguibile;
        // A local browser, not m_browser: mostra() and clic() do not apply to it, and cleanup()
        // does not close it.
        ChromiumBrowser b(o, m_messaggi);
        try {
            apri(b, true, m_a->url("/"));
            QFAIL("nessun errore");
        } catch (const ErroreBrowser& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Errore durante l'avvio di Chromium."));
        }
        QVERIFY(!b.inEsecuzione());
        QVERIFY(profiliRimasti().isEmpty());
        // False because there is nothing running to close.
        QVERIFY(!b.chiudi());
    }

    void politicheEPreferitiNelProfilo() {
        // The bookmarks are read back from the browser's own page.
        auto o = opzioni();
        o.pagineBrowserAmmesse = true;
        auto& b = browser(o);
        // The look a user without the address bar gets at login.
        b.impostaAspetto({.paginaIniziale = m_a->url("/seconda"), .barraIndirizzi = false});
        // The accented title checks that non-ASCII text reaches the browser's bookmarks unchanged.
        b.impostaPreferiti({{QStringLiteral("Sito è uno"), m_a->url("/")},
                            {QStringLiteral("Sito due"), m_b->url("/preferito")}});
        // No address bar by policy: an app-mode window even with menus, on the start page.
        const qint64 id = apri(b, true, QString());
        QVERIFY(b.senzaMenu(id));
        // The empty address given to apri led to the start page set above.
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, m_a->url("/seconda")), kAttesa);

        const qint64 segnalibri = apri(b, true, QStringLiteral("chrome://bookmarks/"));
        QTRY_VERIFY_WITH_TIMEOUT(mostra(segnalibri, QStringLiteral("chrome://bookmarks/")),
                                 kAttesa);
        // Takes the children of the first folder under the bookmark root and joins title and
        // address. JSON.stringify makes the result one string, which testoDi() needs, and keeps
        // the order comparable.
        const QString albero =
            testoDi(valuta(b, segnalibri,
                           QStringLiteral("new Promise(r => chrome.bookmarks.getTree(t => "
                                          "r(JSON.stringify(t[0].children[0].children.map(c => "
                                          "c.title + ' ' + c.url)))))")));
        QCOMPARE(albero, QStringLiteral("[\"Sito è uno %1\",\"Sito due %2\"]")
                             .arg(m_a->url("/"), m_b->url("/preferito")));

        // The path is read while the browser runs, so that its removal can be checked after
        // closing.
        const QString profilo = b.cartellaProfilo();
        QVERIFY(QFileInfo(profilo).isDir());
        QVERIFY(b.chiudi());
        QVERIFY(!QFileInfo::exists(profilo));
        QVERIFY(profiliRimasti().isEmpty());
        QVERIFY(!b.inEsecuzione());
    }

    // An Italian workstation gets Chromium in Italian: its own texts, and the language it
    // asks pages in, which it takes from its own.
    void linguaDellaPostazione() {
        auto o = opzioni();
        // Language and territory together give the tag it-IT expected below; the language alone
        // would not fix the second part.
        o.lingua = QLocale(QLocale::Italian, QLocale::Italy);
        auto& b = browser(o);
        const qint64 id = apri(b, true, m_a->url("/"));
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, m_a->url("/")), kAttesa);
        QCOMPARE(testoDi(valuta(b, id, QStringLiteral("navigator.language"))),
                 QStringLiteral("it-IT"));
    }

    void chiusuraFermaIlProcesso() {
        auto& b = browser();
        apri(b, true, m_a->url("/"));
        const qint64 pid = b.pidProcesso();
        // Also guards the kill() below: a pid of 0 or less would address a group of processes, not
        // the browser.
        QVERIFY(pid > 0);
        QVERIFY(b.chiudi());
        // Signal 0 delivers nothing and just tests whether the process exists. A dead child not
        // yet waited for still counts as existing, so this also shows that it was collected.
        QVERIFY(::kill(static_cast<pid_t>(pid), 0) != 0);
        // A second close reports that there was nothing left to stop.
        QVERIFY(!b.chiudi());
    }

    void crashDelBrowserNonFermaAltro() {
        auto& b = browser();
        // The spy is in place before the kill, so the signal cannot be missed.
        QSignalSpy terminato(&b, &ChromiumBrowser::browserTerminato);
        const qint64 id = apri(b, true, m_a->url("/"));
        QTRY_VERIFY_WITH_TIMEOUT(mostra(id, m_a->url("/")), kAttesa);
        // Kept from the first run: the folder is expected to survive the crash, then to be gone
        // after the second run is closed normally.
        const QString profilo = b.cartellaProfilo();
        ::kill(static_cast<pid_t>(b.pidProcesso()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(terminato.count(), 1, kAttesa);
        QVERIFY(!b.inEsecuzione());
        QVERIFY(QFileInfo(profilo).isDir());
        // The same customer opens the browser again.
        const qint64 di_nuovo = apri(b, true, m_a->url("/seconda"));
        QTRY_VERIFY_WITH_TIMEOUT(mostra(di_nuovo, m_a->url("/seconda")), kAttesa);
        QVERIFY(b.chiudi());
        QVERIFY(!QFileInfo::exists(profilo));
    }
};

// Runs the tests on a QCoreApplication, so the test program needs no display of its own, yet has
// the event loop that processes and polling rely on.
QTEST_GUILESS_MAIN(TestChromium)
#include "test_chromium.moc"
