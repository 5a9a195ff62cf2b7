// Time per navigation in a real headless Chromium, with the window monitor (every document
// request held until the before-navigate handler decides) and without it, in the same run.
#include "chromium/AttesaBrowser.h"
#include "chromium/ServerProva.h"
#include "finti/FakeMessaggi.h"
#include "platform/chromium/ChromiumBrowser.h"

#include "MainQt.h"
#include <QCoreApplication>
#include <QTemporaryDir>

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

void navigazione(benchmark::State& stato, bool monitor) {
    zt::test::ServerProva server(QStringLiteral("127.0.0.1"));
    server.pagina(QStringLiteral("/a"), "<html><body><a href='/b'>b</a></body></html>");
    server.pagina(QStringLiteral("/b"), "<html><body><a href='/a'>a</a></body></html>");
    QTemporaryDir profili;
    zt::FakeMessaggi messaggi;
    zt::OpzioniChromium opzioni;
    opzioni.headless = true;
    opzioni.monitor = monitor;
    opzioni.cartellaProfili = profili.path();
    zt::ChromiumBrowser browser(opzioni, messaggi);
    int esaminate = 0;
    zt::IBrowser::Gestori gestori;
    gestori.beforeNavigate = [&](const QString&, bool& annulla) {
        ++esaminate;
        annulla = false;
    };
    browser.impostaGestori(gestori);
    try {
        const qint64 id = zt::test::apri(browser, true, server.url(QStringLiteral("/a")));
        attendi(browser, id, server.url(QStringLiteral("/a")));
        int i = 0;
        for (auto _ : stato) {
            const QString url = server.url(++i % 2 ? QStringLiteral("/b") : QStringLiteral("/a"));
            zt::test::valuta(browser, id, QStringLiteral("location.href = '%1'").arg(url));
            attendi(browser, id, url);
        }
    } catch (const std::exception& e) {
        stato.SkipWithError(e.what());
    }
    stato.counters["esaminate"] = esaminate;
    browser.chiudi();
}

} // namespace

BENCHMARK_CAPTURE(navigazione, monitor_spento, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->UseRealTime();
BENCHMARK_CAPTURE(navigazione, monitor_acceso, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->UseRealTime();

ZT_BENCHMARK_MAIN_QT()
