// Under a real X server, a customer with the address bar tries every way out of the browser that
// a kiosk must keep shut: the workstation's files, the browser's own pages, the page source,
// developer tools, file choosers and new normal windows. Chromium runs with the program's managed
// policies, installed for the test where Chromium reads them and removed afterwards; once without
// them, to show that they are what shuts the file choosers.
#include "browsing/Ambiente.h"
#include "chromium/AttesaBrowser.h"
#include "chromium/ServerProva.h"
#include "platform/chromium/IndirizziVietati.h"
#include "support/PdfProva.h"
#include "support/ProcessoLegato.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zt;
using namespace zt::test;

namespace {

constexpr int kAttesa = 120000;
const QString kCartellaPolitiche = QStringLiteral("/etc/chromium/policies/managed");

QString esegui(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(kAttesa))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Names of every window on the screen.
QStringList finestreX() {
    QStringList nomi;
    static const QRegularExpression riga(QStringLiteral("0x[0-9a-f]+ \"([^\"]*)\""));
    const QString albero = esegui(QStringLiteral("xwininfo"), {"-root", "-tree"});
    for (const auto& m : riga.globalMatch(albero))
        nomi << m.captured(1);
    return nomi;
}

// Windows a way out would have opened: developer tools, file choosers, print dialogs.
QStringList finestreDiUscita() {
    static const QRegularExpression uscita(
        QStringLiteral("devtools|strumenti per|open|apri|save|salva|print|stampa|file"),
        QRegularExpression::CaseInsensitiveOption);
    return finestreX().filter(uscita);
}

// The browser window that takes the keys: focused by hand, as there is no window manager.
QString g_finestraTasti;

// The first X window whose name matches `modello` (xdotool's search), where keys are sent.
QString finestraDaNome(const QString& modello) {
    return esegui(QStringLiteral("xdotool"), {"search", "--name", modello})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .value(0);
}

void tasti(const QString& combinazione) {
    esegui(QStringLiteral("xdotool"), {"windowfocus", "--sync", g_finestraTasti});
    esegui(QStringLiteral("xdotool"), {"key", "--clearmodifiers", combinazione});
}

// Types an address into the focused window's address bar, as a customer would.
void digita(const QString& indirizzo) {
    tasti(QStringLiteral("ctrl+l"));
    esegui(QStringLiteral("xdotool"), {"windowfocus", "--sync", g_finestraTasti});
    esegui(QStringLiteral("xdotool"), {"type", "--delay", "30", indirizzo});
    tasti(QStringLiteral("Return"));
}

// The customer's pages in order of address. The browser's own frame (the address bar's
// suggestions, *.top-chrome) is listed among the pages of a normal window, and is not one.
QStringList pagineDelCliente(ChromiumBrowser& b) {
    QStringList esito = indirizziPagine(b);
    esito.removeIf([](const QString& p) { return p.contains(QStringLiteral(".top-chrome")); });
    esito.sort();
    return esito;
}

// Where a window lies on the screen (xdotool's geometry).
QRect geometria(const QString& finestra) {
    QRect r;
    const QString uscita =
        esegui(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", finestra});
    for (const QString& riga : uscita.split(QLatin1Char('\n'))) {
        const int n = riga.section(QLatin1Char('='), 1).toInt();
        if (riga.startsWith(QLatin1String("X=")))
            r.moveLeft(n);
        else if (riga.startsWith(QLatin1String("Y=")))
            r.moveTop(n);
        else if (riga.startsWith(QLatin1String("WIDTH=")))
            r.setWidth(n);
        else if (riga.startsWith(QLatin1String("HEIGHT=")))
            r.setHeight(n);
    }
    return r;
}

// Drags with the first button from `da` to `a` in small steps, as a hand would.
void trascina(QPoint da, QPoint a) {
    const auto mouse = [](const QStringList& argomenti) {
        esegui(QStringLiteral("xdotool"), argomenti);
        QTest::qWait(150);
    };
    mouse({"mousemove", QString::number(da.x()), QString::number(da.y())});
    mouse({"mousedown", "1"});
    for (int passo = 1; passo <= 8; ++passo) {
        const QPoint p = da + (a - da) * passo / 8;
        mouse({"mousemove", QString::number(p.x()), QString::number(p.y())});
    }
    QTest::qWait(500);
    mouse({"mouseup", "1"});
}

} // namespace

class TestChromiumChiuso : public QObject {
    Q_OBJECT

    QString m_politica;
    std::unique_ptr<QProcess> m_xvfb;
    QByteArray m_displayPrima;

    bool mostra(ChromiumBrowser& b, qint64 finestra, const QString& url) {
        try {
            return valuta(b, finestra,
                          QStringLiteral("document.readyState == 'complete' ? location.href : ''"))
                       .toString() == url;
        } catch (const ErroreBrowser&) {
            return false; // the page changed under the evaluation
        }
    }

private slots:
    void initTestCase() {
        // The policies are what the program's package installs; the test puts them where
        // Chromium reads them, under a name of its own.
        QVERIFY2(QDir().mkpath(kCartellaPolitiche),
                 "la cartella delle politiche di Chromium non si può creare");
        m_politica = QDir(kCartellaPolitiche).filePath(QStringLiteral("zentorival-prova.json"));
        QFile::remove(m_politica);
        QVERIFY2(QFile::copy(QStringLiteral(ZT_DIST_DIR "/chromium/zentorival.json"), m_politica),
                 "le politiche di Chromium non si possono installare");

        m_xvfb = std::make_unique<QProcess>();
        legaAlTest(*m_xvfb, SIGTERM);
        m_xvfb->start(QStringLiteral("Xvfb"),
                      {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        QVERIFY2(m_xvfb->waitForStarted(kAttesa), "Xvfb non parte");
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb->canReadLine(), kAttesa);
        m_displayPrima = qgetenv("DISPLAY");
        qputenv("DISPLAY", ':' + m_xvfb->readLine().trimmed());
    }

    void cleanupTestCase() {
        // Also on failure: neither the policies nor the X server outlive the test.
        if (!m_politica.isEmpty())
            QFile::remove(m_politica);
        if (m_xvfb) {
            m_xvfb->terminate();
            if (!m_xvfb->waitForFinished(10000))
                m_xvfb->kill();
            m_xvfb->waitForFinished(10000);
            if (m_displayPrima.isEmpty())
                qunsetenv("DISPLAY");
            else
                qputenv("DISPLAY", m_displayPrima);
        }
    }

    void nessunaViaDUscita() {
        ServerProva sito(QStringLiteral("127.0.0.1"));
        QVERIFY(sito.inAscolto());
        sito.pagina(QStringLiteral("/"),
                    "<html><head><title>Casa</title></head><body><h1>Casa</h1></body></html>");
        sito.pagina(QStringLiteral("/seconda"),
                    "<html><head><title>Seconda</title></head><body>seconda</body></html>");
        const QString casa = sito.url(QStringLiteral("/"));
        const QString seconda = sito.url(QStringLiteral("/seconda"));

        QTemporaryDir profili;
        AmbienteNavigazione amb;
        amb.config.HomePage = casa;
        amb.stato.VisualizzaMenuIEUtente = true; // the address bar is there
        OpzioniChromium o;
        o.cartellaProfili = profili.path();
        ChromiumBrowser b(o, amb.messaggi);
        amb.navigazione.collega(b);
        QSignalSpy respinti(&b, &ChromiumBrowser::indirizzoRespinto);
        const qint64 id = apri(b, true, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, casa), kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(finestreX().contains(QStringLiteral("Casa - Chromium")), kAttesa);
        g_finestraTasti = finestraDaNome(QStringLiteral("Casa - Chromium"));
        QVERIFY(!g_finestraTasti.isEmpty());
        esegui(QStringLiteral("xdotool"), {"mousemove", "500", "400"});

        const QStringList vietati{
            QStringLiteral("file:///etc/passwd"), QStringLiteral("chrome://settings"),
            QStringLiteral("view-source:") + casa, QStringLiteral("about:version"),
            QStringLiteral("data:text/html,<h1>dentro</h1>")};
        for (const QString& indirizzo : vietati) {
            const qsizetype prima = respinti.count();
            qInfo("digitato %s", qPrintable(indirizzo));
            digita(indirizzo);
            // The page is sent back to where it was.
            QTRY_VERIFY2_WITH_TIMEOUT(respinti.count() > prima, qPrintable(indirizzo), kAttesa);
            QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, casa), kAttesa);
        }

        const QStringList prima = finestreX();
        for (const char* combinazione : {"F12", "ctrl+shift+i", "ctrl+o", "ctrl+s", "ctrl+p"})
            tasti(QString::fromLatin1(combinazione));
        // Keys are handled in order: once the page typed after them shows, they have been.
        digita(seconda);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, seconda), kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(finestreX().contains(QStringLiteral("Seconda - Chromium")),
                                 kAttesa);

        // Nothing opened: no developer tools or browser page among the targets, no new window.
        const QStringList pagine = indirizziPagine(b);
        for (const QString& pagina : pagine)
            QVERIFY2(!indirizzoVietato(pagina), qPrintable(pagina));
        QCOMPARE(pagine.filter(QStringLiteral("127.0.0.1")), QStringList{seconda});
        QCOMPARE(finestreDiUscita(), QStringList{});
        for (const QString& nome : finestreX())
            QVERIFY2(prima.contains(nome) || nome == QStringLiteral("Seconda - Chromium"),
                     qPrintable(nome));
        for (const QVariantList& r : respinti)
            QVERIFY2(!r.at(0).toString().startsWith(QStringLiteral("devtools")),
                     qPrintable(r.at(0).toString()));

        // The session log has the customer's pages, and none of the ways out.
        const QString log = amb.stato.SessionLog;
        QVERIFY(log.contains(casa));
        QVERIFY(log.contains(seconda));
        for (const char* parola : {"file:", "passwd", "chrome", "view-source", "about:", "data:"})
            QVERIFY2(!log.contains(QString::fromLatin1(parola), Qt::CaseInsensitive),
                     qPrintable(log));
        // The page source was never fetched: the home page was asked for once, and once more
        // at each sending back.
        QCOMPARE(sito.richiestePagine().count(QStringLiteral("/")), 1 + vietati.size());
        QCOMPARE(respinti.count(), vietati.size());

        const QString profilo = b.cartellaProfilo();
        QVERIFY(b.chiudi());
        QVERIFY(!QFileInfo::exists(profilo));
    }

    void nessunaFinestraNormale_data() {
        QTest::addColumn<bool>("barraIndirizzi");
        QTest::newRow("finestra senza barre") << false;
        QTest::newRow("finestra con la barra degli indirizzi") << true;
    }

    // Ctrl+N would open a normal window, with the toolbar, the menu and the settings, beside
    // the window the program made; Ctrl+Shift+N an incognito one. Neither stays, and the
    // customer's window goes on.
    void nessunaFinestraNormale() {
        QFETCH(bool, barraIndirizzi);
        ServerProva sito(QStringLiteral("127.0.0.1"));
        QVERIFY(sito.inAscolto());
        sito.pagina(QStringLiteral("/"),
                    "<html><head><title>Casa</title></head><body><h1>Casa</h1></body></html>");
        sito.pagina(QStringLiteral("/dopo"),
                    "<html><head><title>Dopo</title></head><body>dopo</body></html>");
        const QString casa = sito.url(QStringLiteral("/"));
        const QString dopo = sito.url(QStringLiteral("/dopo"));

        QTemporaryDir profili;
        AmbienteNavigazione amb;
        amb.config.HomePage = casa;
        amb.stato.VisualizzaMenuIEUtente = barraIndirizzi;
        OpzioniChromium o;
        o.cartellaProfili = profili.path();
        ChromiumBrowser b(o, amb.messaggi);
        amb.navigazione.collega(b);
        QSignalSpy respinte(&b, &ChromiumBrowser::finestraRespinta);
        const qint64 id = apri(b, barraIndirizzi, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, casa), kAttesa);
        const QString titolo =
            barraIndirizzi ? QStringLiteral("Casa - Chromium") : QStringLiteral("Casa");
        QTRY_VERIFY_WITH_TIMEOUT(finestreX().contains(titolo), kAttesa);
        g_finestraTasti = finestraDaNome('^' + titolo + '$');
        QVERIFY(!g_finestraTasti.isEmpty());
        const QStringList prima = finestreX();

        // Incognito is not available at all; the new window is closed as soon as it is seen.
        tasti(QStringLiteral("ctrl+shift+n"));
        tasti(QStringLiteral("ctrl+n"));
        QTRY_VERIFY_WITH_TIMEOUT(respinte.count() >= 1, kAttesa);
        const auto pagine = [&b] { return pagineDelCliente(b); };
        QTRY_COMPARE_WITH_TIMEOUT(pagine(), QStringList{casa}, kAttesa);
        const auto nuove = [&prima] {
            QStringList esito;
            for (const QString& nome : finestreX())
                if (!prima.contains(nome))
                    esito << nome;
            return esito;
        };
        QTRY_COMPARE_WITH_TIMEOUT(nuove(), QStringList{}, kAttesa);
        QCOMPARE(respinte.count(), 1);

        // The customer's window is still there and still goes where it is sent.
        try {
            valuta(b, id, QStringLiteral("location.assign('%1'), true").arg(dopo));
        } catch (const ErroreBrowser&) {
            // the page went while the script answered
        }
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, dopo), kAttesa);
        QVERIFY(amb.stato.SessionLog.contains(dopo));
        QCOMPARE(b.finestre(), QList<qint64>{id});
        QVERIFY(b.chiudi());
    }

    // A tab can leave its window without a new page: dragged out of the tab strip, the
    // browser makes a normal window of its own around the same page, and DevTools says
    // nothing. Once told that a window was shown (the desktop lock tells the program), the
    // browser closes that page; the customer's window stays.
    void schedaStaccataSiChiude() {
        ServerProva sito(QStringLiteral("127.0.0.1"));
        QVERIFY(sito.inAscolto());
        // The whole page is the link, so it can be picked up anywhere.
        sito.pagina(QStringLiteral("/"),
                    "<html><head><title>Casa</title></head><body style='margin:0'>"
                    "<a href='/altra' style='display:block;height:100vh'>altra</a></body></html>");
        sito.pagina(QStringLiteral("/altra"),
                    "<html><head><title>Altra</title></head><body>altra</body></html>");
        const QString casa = sito.url(QStringLiteral("/"));
        const QString altra = sito.url(QStringLiteral("/altra"));

        QTemporaryDir profili;
        AmbienteNavigazione amb;
        amb.config.HomePage = casa;
        amb.stato.VisualizzaMenuIEUtente = true;
        OpzioniChromium o;
        o.cartellaProfili = profili.path();
        ChromiumBrowser b(o, amb.messaggi);
        amb.navigazione.collega(b);
        QSignalSpy respinte(&b, &ChromiumBrowser::finestraRespinta);
        const qint64 id = apri(b, true, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, casa), kAttesa);
        const QString titolo = QStringLiteral("Casa - Chromium");
        QTRY_VERIFY_WITH_TIMEOUT(finestreX().contains(titolo), kAttesa);
        const QString finestra = finestraDaNome('^' + titolo + '$');
        QVERIFY(!finestra.isEmpty());
        const QRect g = geometria(finestra);
        QVERIFY2(g.width() > 600 && g.height() > 500,
                 qPrintable(QStringLiteral("%1x%2").arg(g.width()).arg(g.height())));
        const auto pagine = [&b] { return pagineDelCliente(b); };
        const auto finestreChromium = [] {
            return finestreX().filter(QRegularExpression(QStringLiteral(" - Chromium$"))).size();
        };

        // The link dropped on the tab strip: a second tab of the customer's window, kept.
        trascina(g.center(), g.topLeft() + QPoint(g.width() * 6 / 10, 20));
        QStringList due{casa, altra};
        due.sort();
        QTRY_COMPARE_WITH_TIMEOUT(pagine(), due, kAttesa);
        QCOMPARE(respinte.count(), 0);
        QCOMPARE(finestreChromium(), 1);

        // The second tab dragged out: a normal window the program did not make, around a
        // page it knows. Nothing tells the program until a window is shown.
        trascina(g.topLeft() + QPoint(370, 20), g.topLeft() + QPoint(400, 400));
        QTRY_COMPARE_WITH_TIMEOUT(finestreChromium(), 2, kAttesa);
        QCOMPARE(pagine(), due);

        b.controllaFinestre();
        QTRY_COMPARE_WITH_TIMEOUT(pagine(), QStringList{casa}, kAttesa);
        QTRY_COMPARE_WITH_TIMEOUT(finestreChromium(), 1, kAttesa);
        QCOMPARE(respinte.count(), 1);
        QCOMPARE(b.finestre(), QList<qint64>{id});
        // Looking again changes nothing.
        b.controllaFinestre();
        QTest::qWait(1000);
        QCOMPARE(pagine(), QStringList{casa});
        QCOMPARE(respinte.count(), 1);
        QVERIFY(b.chiudi());
    }

    // What the browser hands to the desktop (a download's "Open" and "Show in folder", links
    // to other programs) goes to the first xdg-open on its PATH: the workstation's, which
    // refuses.
    void apritoreDelBrowserRifiuta() {
        ServerProva sito(QStringLiteral("127.0.0.1"));
        QVERIFY(sito.inAscolto());
        sito.pagina(QStringLiteral("/"),
                    "<html><head><title>Casa</title></head><body></body></html>");
        const QString casa = sito.url(QStringLiteral("/"));
        QTemporaryDir profili;
        AmbienteNavigazione amb;
        amb.config.HomePage = casa;
        OpzioniChromium o;
        o.cartellaProfili = profili.path();
        o.cartellaApritore = QStringLiteral(ZT_DIST_DIR "/chromium/browser");
        ChromiumBrowser b(o, amb.messaggi);
        amb.navigazione.collega(b);
        const qint64 id = apri(b, false, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, casa), kAttesa);

        QFile ambiente(QStringLiteral("/proc/%1/environ").arg(b.pidProcesso()));
        QVERIFY(ambiente.open(QIODevice::ReadOnly));
        QString percorso;
        for (const QByteArray& voce : ambiente.readAll().split('\0'))
            if (voce.startsWith("PATH="))
                percorso = QString::fromLocal8Bit(voce.mid(5));
        QCOMPARE(percorso.section(QLatin1Char(':'), 0, 0), o.cartellaApritore);

        // Looked up on that PATH, as the browser does, xdg-open opens nothing.
        QTemporaryDir scaricati;
        const QString file = scaricati.filePath(QStringLiteral("scaricato.sh"));
        QFile scaricato(file);
        QVERIFY(scaricato.open(QIODevice::WriteOnly));
        scaricato.write("#!/bin/sh\ntouch \"$0.aperto\"\n");
        scaricato.close();
        scaricato.setPermissions(scaricato.permissions() | QFile::ExeOwner);
        QProcess apri;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), percorso);
        apri.setProcessEnvironment(env);
        apri.start(QStringLiteral("/bin/sh"), {"-c", "xdg-open \"$1\"", "sh", file});
        QVERIFY(apri.waitForFinished(kAttesa));
        QCOMPARE(apri.exitCode(), 1);
        QVERIFY(apri.readAllStandardError().contains("non apre file"));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".aperto")));
        QVERIFY(b.chiudi());
    }

    // A PDF is shown in the browser's own viewer (its frame is a page of the browser's, let
    // through by name among the blocked ones), and the viewer's save (Ctrl+S) leads nowhere:
    // it would ask where to save, and there are no file choosers. Nothing lands in the
    // profile's downloads folder or the account's home, and no window opens.
    void pdfMostratoSalvataggioChiuso() {
        ServerProva sito(QStringLiteral("127.0.0.1"));
        QVERIFY(sito.inAscolto());
        sito.documento(QStringLiteral("/foglio.pdf"), pdfDiProva(1), "application/pdf");
        const QString foglio = sito.url(QStringLiteral("/foglio.pdf"));
        QTemporaryDir profili;
        AmbienteNavigazione amb;
        amb.config.HomePage = foglio;
        OpzioniChromium o;
        o.cartellaProfili = profili.path();
        ChromiumBrowser b(o, amb.messaggi);
        amb.navigazione.collega(b);
        const QStringList casaPrima = QDir::home().entryList(QDir::AllEntries | QDir::Hidden);
        const qint64 id = apri(b, false, foglio);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, foglio), kAttesa);
        // The viewer names the window after the file; a blocked viewer leaves the address.
        QTRY_VERIFY_WITH_TIMEOUT(finestreX().contains(QStringLiteral("foglio.pdf")), kAttesa);
        g_finestraTasti = finestraDaNome(QStringLiteral("^foglio.pdf$"));
        QVERIFY(!g_finestraTasti.isEmpty());
        const QStringList prima = finestreX();
        const QRect g = geometria(g_finestraTasti);
        esegui(QStringLiteral("xdotool"), {"mousemove", QString::number(g.center().x()),
                                           QString::number(g.center().y()), "click", "1"});
        tasti(QStringLiteral("ctrl+s"));
        QTest::qWait(3000); // nothing is to come: time for a chooser or a file to show
        const QDir scaricati(b.cartellaProfilo() + QStringLiteral("/Scaricati"));
        QCOMPARE(scaricati.entryList(QDir::Files | QDir::Hidden), QStringList{});
        QCOMPARE(QDir::home().entryList(QDir::AllEntries | QDir::Hidden), casaPrima);
        QCOMPARE(finestreDiUscita(), QStringList{});
        // Chromium's own unnamed helper windows ("chromium") come and go with input.
        for (const QString& nome : finestreX())
            QVERIFY2(prima.contains(nome) || nome == QStringLiteral("chromium"), qPrintable(nome));
        QVERIFY(b.chiudi());
    }

    // The check of the test above can fail: without the managed policies the same Chromium
    // opens a file chooser on the workstation's disk for Ctrl+O. So the policies, and nothing
    // else, are what keep it shut.
    void senzaPoliticheCtrlOApreUnSelettore() {
        QVERIFY(QFile::remove(m_politica));
        const auto rimetti = qScopeGuard([this] {
            QFile::copy(QStringLiteral(ZT_DIST_DIR "/chromium/zentorival.json"), m_politica);
        });
        ServerProva sito(QStringLiteral("127.0.0.1"));
        QVERIFY(sito.inAscolto());
        sito.pagina(QStringLiteral("/"),
                    "<html><head><title>Casa</title></head><body><h1>Casa</h1></body></html>");
        const QString casa = sito.url(QStringLiteral("/"));
        QTemporaryDir profili;
        AmbienteNavigazione amb;
        amb.config.HomePage = casa;
        amb.stato.VisualizzaMenuIEUtente = true;
        OpzioniChromium o;
        o.cartellaProfili = profili.path();
        ChromiumBrowser b(o, amb.messaggi);
        amb.navigazione.collega(b);
        const qint64 id = apri(b, true, casa);
        QTRY_VERIFY_WITH_TIMEOUT(mostra(b, id, casa), kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(finestreX().contains(QStringLiteral("Casa - Chromium")), kAttesa);
        g_finestraTasti = finestraDaNome(QStringLiteral("Casa - Chromium"));
        QVERIFY(!g_finestraTasti.isEmpty());
        QCOMPARE(finestreDiUscita(), QStringList{});
        tasti(QStringLiteral("ctrl+o"));
        QTRY_VERIFY_WITH_TIMEOUT(!finestreDiUscita().isEmpty(), kAttesa);
        QVERIFY(b.chiudi());
    }
};

QTEST_GUILESS_MAIN(TestChromiumChiuso)
#include "test_chromium_chiuso.moc"
