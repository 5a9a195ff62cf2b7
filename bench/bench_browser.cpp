// Time per navigation in a real headless Chromium, with the window monitor (every document
// request held until the before-navigate handler decides) and without it, in the same run: each
// navigation is timed on its own, and the counters give their median and 99th percentile.
#include "chromium/AttesaBrowser.h"
#include "chromium/ServerProva.h"
#include "finti/FakeMessaggi.h"
#include "platform/chromium/ChromiumBrowser.h"

#include "MainQt.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

QString mostrato(zt::ChromiumBrowser& b, qint64 finestra) {
    try {
        return zt::test::valuta(
                   b, finestra,
                   QStringLiteral("document.readyState == 'complete' ? location.href : ''"))
            .toString();
    } catch (const zt::ErroreBrowser&) {
        return {}; // the page changed under the evaluation
    }
}

void attendi(zt::ChromiumBrowser& b, qint64 finestra, const QString& url) {
    while (mostrato(b, finestra) != url)
        QCoreApplication::processEvents();
}

// One headless Chromium of its own, with or without the monitor, on the test site's page /a.
struct Browser {
    QTemporaryDir profili;
    zt::FakeMessaggi messaggi;
    std::unique_ptr<zt::ChromiumBrowser> browser;
    qint64 finestra = 0;
    int esaminate = 0;
    int giro = 0;
    std::vector<double> tempi;

    Browser(bool monitor, const zt::test::ServerProva& server) {
        zt::OpzioniChromium opzioni;
        opzioni.headless = true;
        opzioni.monitor = monitor;
        opzioni.cartellaProfili = profili.path();
        browser = std::make_unique<zt::ChromiumBrowser>(opzioni, messaggi);
        zt::IBrowser::Gestori gestori;
        gestori.beforeNavigate = [this](const QString&, bool& annulla) {
            ++esaminate;
            annulla = false;
        };
        browser->impostaGestori(gestori);
        finestra = zt::test::apri(*browser, true, server.url(QStringLiteral("/a")));
        attendi(*browser, finestra, server.url(QStringLiteral("/a")));
    }
    ~Browser() { browser->chiudi(); }

    // To the other page, timed from the request to the loaded document.
    void naviga(const zt::test::ServerProva& server) {
        const QString url = server.url(++giro % 2 ? QStringLiteral("/b") : QStringLiteral("/a"));
        QElapsedTimer t;
        t.start();
        zt::test::valuta(*browser, finestra, QStringLiteral("location.href = '%1'").arg(url));
        attendi(*browser, finestra, url);
        tempi.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }

    double quantile(double q) {
        std::sort(tempi.begin(), tempi.end());
        const auto r = static_cast<size_t>(std::ceil(q * static_cast<double>(tempi.size())));
        return tempi[std::clamp<size_t>(r, 1, tempi.size()) - 1];
    }
};

// The two browsers navigate in turn, so that whatever else the machine does weighs on both
// alike; each iteration is one navigation in each.
void navigazione(benchmark::State& stato) {
    zt::test::ServerProva server(QStringLiteral("127.0.0.1"));
    server.pagina(QStringLiteral("/a"), "<html><body><a href='/b'>b</a></body></html>");
    server.pagina(QStringLiteral("/b"), "<html><body><a href='/a'>a</a></body></html>");
    try {
        Browser senza(false, server), con(true, server);
        for (auto _ : stato) {
            senza.naviga(server);
            con.naviga(server);
        }
        stato.counters["senza_mediana_ms"] = senza.quantile(0.5);
        stato.counters["senza_p99_ms"] = senza.quantile(0.99);
        stato.counters["con_mediana_ms"] = con.quantile(0.5);
        stato.counters["con_p99_ms"] = con.quantile(0.99);
        stato.counters["esaminate"] = con.esaminate;
        if (senza.esaminate != 0)
            stato.SkipWithError("il browser senza monitor ha chiesto decisioni");
    } catch (const std::exception& e) {
        stato.SkipWithError(e.what());
    }
}

} // namespace

BENCHMARK(navigazione)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

ZT_BENCHMARK_MAIN_QT()
