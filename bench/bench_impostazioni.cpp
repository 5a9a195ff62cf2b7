/*
 * Times one full load of the settings: the client settings are read from a temporary folder, and
 * the shared settings are then built from the archive folder that the client settings name.
 */
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Loading both settings files, as at every start and every reload of the shared settings.
static void BM_CaricaImpostazioni(benchmark::State& state) {
    QTemporaryDir dir;
    {
        // The enclosing block matters: leaving it destroys f, which flushes and closes the ini
        // before anything below reads the folder.
        QFile f(dir.filePath(QStringLiteral("ZentorivalExplorer.ini")));
        (void)f.open(QIODevice::WriteOnly);
        f.write("[Varie]\r\nCostoOrario=2,5\r\nHomePage=http://www.example.it/\r\n"
                "AdminPassword=D8CA\r\nNomeHostServer=cassa\r\nDisconnectMinutes=10\r\n");
    }
    zt::TClientConfig client(dir.path());
    // Archives and client settings share one folder here. This has to be set and saved before the
    // loop, because each new c takes from the saved file the path it hands to TConfig.
    client.PercorsoArchivi = dir.path();
    client.Salva();
    zt::CodePage cp;
    zt::FakeRegionalSettings reg;
    zt::FakeSystemInfo sys;
    for (auto _ : state) {
        zt::TClientConfig c(dir.path());
        zt::TConfig t(c.PercorsoArchivi, QStringLiteral("pelorinx"),
                      QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"), cp, reg, sys);
        benchmark::DoNotOptimize(t.CostoOrario);
    }
}
BENCHMARK(BM_CaricaImpostazioni);
BENCHMARK_MAIN();
