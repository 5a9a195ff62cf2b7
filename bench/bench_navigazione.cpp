// The page filter's cost per decision for a restricted user held to a domain, with as many
// favourites as the argument says (1,000: a large shop's list). It runs on every document the
// browser asks for.
#include "browsing/Navigazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "finti/FakeClock.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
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
    explicit Filtro(int preferiti) {
        config.HomePage = QStringLiteral("http://www.comune.it/home");
        stato.LinkEsterniDisabilitati = true;
        for (int i = 0; i < preferiti; ++i)
            stato.UrlPreferiti << QStringLiteral("HTTP://WWW.SITO%1.IT/PAGINE/INDICE.HTML").arg(i);
    }
};

// Each address names which step decides: the domain, the last favourite, the home page, or
// none (refusal, with the message going to the recording message seam).
void PaginaAccettata(benchmark::State& state, const char* url) {
    Filtro f(static_cast<int>(state.range(0)));
    const QString indirizzo = QString::fromLatin1(url);
    for (auto _ : state) {
        f.stato.DominioCorrenteSessione = QStringLiteral("NEGOZIO.IT");
        benchmark::DoNotOptimize(f.navigazione.PaginaAccettata(indirizzo));
        f.messaggi.voci.clear();
    }
}

// The first decision after a login: the favourites have just been loaded (a new list), so
// whatever the filter prepares from them is paid here, once per login.
void PrimaPaginaDopoIlLogin(benchmark::State& state) {
    Filtro f(static_cast<int>(state.range(0)));
    const QStringList caricati = f.stato.UrlPreferiti;
    const QString indirizzo = QStringLiteral("http://www.sito999.it/pagine/");
    for (auto _ : state) {
        f.stato.UrlPreferiti = QStringList(caricati.begin(), caricati.end());
        f.stato.DominioCorrenteSessione = QStringLiteral("NEGOZIO.IT");
        benchmark::DoNotOptimize(f.navigazione.PaginaAccettata(indirizzo));
    }
}

} // namespace

BENCHMARK_CAPTURE(PaginaAccettata, dominio, "http://www.negozio.it/catalogo?p=3")
    ->ArgName("preferiti")
    ->Arg(1000);
BENCHMARK_CAPTURE(PaginaAccettata, ultimo_preferito, "http://www.sito999.it/pagine/")
    ->ArgName("preferiti")
    ->Arg(1000);
BENCHMARK_CAPTURE(PaginaAccettata, pagina_iniziale, "http://www.comune.it/")
    ->ArgName("preferiti")
    ->Arg(1000);
BENCHMARK_CAPTURE(PaginaAccettata, rifiutata, "http://www.altrove.com/pagina")
    ->ArgName("preferiti")
    ->Arg(1000);
BENCHMARK(PrimaPaginaDopoIlLogin)->ArgName("preferiti")->Arg(1000);

BENCHMARK_MAIN();
