// The page filter's cost per decision for a restricted user with 1,000 favourites.
#include "browsing/Navigazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "platform/clock/FakeClock.h"
#include "platform/codepage/CodePage.h"
#include "platform/messages/IMessaggi.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"
#include "session/StatoSessione.h"

#include "support/Supporto.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zt;

namespace {

struct Filtro {
    QTemporaryDir dir;
    CodePage codePage;
    FakeRegionalSettings regionali;
    FakeSystemInfo sistema;
    FakeClock clock;
    FakeMessaggi messaggi;
    TConfig config =
        test::configDiProva(dir.filePath(QStringLiteral("archivi")), codePage, regionali, sistema);
    TClientConfig client{dir.path()};
    StatoSessione sessione{client};
    StatoFinestra& stato = sessione.stato();
    Navigazione navigazione{{sessione, client, config, messaggi, clock, regionali, codePage,
                             [] { return QList<RigaPreferito>(); }}};
    Filtro() {
        config.HomePage = QStringLiteral("http://www.comune.it/home");
        stato.LinkEsterniDisabilitati = true;
        for (int i = 0; i < 1000; ++i)
            stato.UrlPreferiti << QStringLiteral("HTTP://WWW.SITO%1.IT/PAGINE/INDICE.HTML").arg(i);
    }
};

// Each address names which step decides: the domain, the last favourite, the home page, or
// none (refusal, with the message going to the recording message seam).
void PaginaAccettata(benchmark::State& state, const char* url) {
    Filtro f;
    const QString indirizzo = QString::fromLatin1(url);
    for (auto _ : state) {
        f.stato.DominioCorrenteSessione = QStringLiteral("NEGOZIO.IT");
        benchmark::DoNotOptimize(f.navigazione.PaginaAccettata(indirizzo));
        f.messaggi.voci.clear();
    }
}

} // namespace

BENCHMARK_CAPTURE(PaginaAccettata, dominio, "http://www.negozio.it/catalogo?p=3");
BENCHMARK_CAPTURE(PaginaAccettata, ultimo_preferito, "http://www.sito999.it/pagine/");
BENCHMARK_CAPTURE(PaginaAccettata, pagina_iniziale, "http://www.comune.it/");
BENCHMARK_CAPTURE(PaginaAccettata, rifiutata, "http://www.altrove.com/pagina");

BENCHMARK_MAIN();
