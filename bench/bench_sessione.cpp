// Cost of the session's archive work on a 100,000-user archive, and of one clock tick.
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/Parti.h"
#include "core/StatoFinestra.h"
#include "finti/FakeClock.h"
#include "finti/FakeDesktopLock.h"
#include "finti/FakeIdleTime.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "session/SessioneLogin.h"

#include "MainQt.h"
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Logins run from utente1 to utente100000, and utenteACaso draws from the same range, so both must
// follow this constant.
constexpr int utenti = 100'000;

// One archive for the whole run, filled once.
struct Archivio100k {
    // Member order counts: file is built from cartella, and destruction runs backwards, so the
    // archive object goes before its folder is removed.
    QTemporaryDir cartella;
    QString file = cartella.filePath(QStringLiteral("ZentorivalExplorer.mdb"));
    std::unique_ptr<zt::Archivio> archivio;
    Archivio100k() {
        zt::creaArchivioNuovo(file);
        archivio = std::make_unique<zt::Archivio>(file);
        archivio->apri();
        // Fetches by name the connection that apri has just set up; false means it is not opened
        // again here. The inserts and the BEGIN and COMMIT around them must all use this one
        // connection.
        QSqlDatabase db = QSqlDatabase::database(archivio->nomeConnessione(), false);
        // One transaction holds all the inserts; without it each of the 100,000 rows would be
        // committed on its own and the fill would take far longer.
        QSqlQuery(QStringLiteral("BEGIN"), db);
        for (int i = 1; i <= utenti; ++i) {
            zt::RigaUtente u;
            u.Login = QStringLiteral("utente%1").arg(i);
            u.Password = QStringLiteral("pw%1").arg(i);
            u.Saldo = 100.0;
            zt::inserisciUtente(db, u);
        }
        QSqlQuery(QStringLiteral("COMMIT"), db);
        // Left closed because the timed operations open the archive themselves, making the opening
        // part of what they measure.
        archivio->chiudi();
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so the fill is not
// measured. Rows that one benchmark adds stay there for the other.
Archivio100k& archivio100k() {
    static Archivio100k a;
    return a;
}

// Sorts a copy and takes one existing sample, without interpolating: with 300 values, 0.99 * 299 =
// 296.01 is cut to index 296, the 297th smallest. It needs at least one value, since size() - 1 is
// unsigned.
double p99(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[static_cast<size_t>(0.99 * static_cast<double>(s.size() - 1))];
}

// Times `operazione` alone, after an untimed `prepara` whose result it receives.
template <typename P, typename F>
void misura(benchmark::State& state, P&& prepara, F&& operazione) {
    for (auto _ : state) {
        const auto preparato = prepara();
        const auto inizio = std::chrono::steady_clock::now();
        operazione(preparato);
        const auto fine = std::chrono::steady_clock::now();
        // The library expects seconds here, and uses the figure only for benchmarks registered
        // with UseManualTime, as unaAllaVolta does. Anything timed through misura must be
        // registered that way, or the preparation would be counted too.
        state.SetIterationTime(std::chrono::duration<double>(fine - inizio).count());
    }
}

// Each operation timed on its own, 300 times: median and 99th percentile.
void unaAllaVolta(benchmark::internal::Benchmark* b) {
    // A repetition reports the average of its iterations, so only with a single iteration does
    // each of the 300 samples stand for one operation and p99 rank real operations instead of
    // averages.
    b->UseManualTime()
        ->Iterations(1)
        ->Repetitions(300)
        ->ComputeStatistics("p99", p99)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

int utenteACaso() {
    // The upper bound of bounded is exclusive; the + 1 lets the last user be drawn, giving 1 to
    // 100000.
    return QRandomGenerator::global()->bounded(1, utenti + 1);
}

} // namespace

// The archive work of a credential login: open, look the user up, check for an open session,
// then in one transaction the session row and the connection charge; close.
static void BM_ArchivioLogin(benchmark::State& state) {
    zt::Archivio& a = *archivio100k().archivio;
    const QDateTime adesso = QDateTime::currentDateTime();
    misura(
        state, [] { return utenteACaso(); },
        [&](int n) {
            a.apri();
            // Login and password are composed exactly as in the fill, so any drawn number matches
            // a row and u can be dereferenced directly.
            const auto u = a.cercaPerCredenziali(QStringLiteral("utente%1").arg(n),
                                                 QStringLiteral("pw%1").arg(n));
            // The answer is kept only so that the call is not optimised away. Sessions opened here
            // are not closed, so a user drawn twice may already have one; the steps that follow
            // are the same either way.
            benchmark::DoNotOptimize(a.UtenteGiaConnesso(u->IDUtente));
            a.iniziaTransazione();
            a.aggiungiSessione(u->IDUtente, adesso, QStringLiteral("POSTAZIONE01"));
            a.addebita(u->IDUtente, 0.50);
            a.conferma();
            a.chiudi();
        });
}
BENCHMARK(BM_ArchivioLogin)->Apply(unaAllaVolta);

// The archive work of a logout: in one transaction find the user, close the session row,
// debit the last slice; close.
static void BM_ArchivioLogout(benchmark::State& state) {
    zt::Archivio& a = *archivio100k().archivio;
    const QDateTime adesso = QDateTime::currentDateTime();
    // Fifty visited-page lines of 44 characters each, 2,200 in all, so that closing the session
    // writes a log of some length.
    const QString log =
        QStringLiteral("15/12/2026*10:00:00*http://www.esempio.it/\r\n").repeated(50);
    // Runs untimed before each logout, to give it an open session to close. It closes the archive
    // again so that the timed part pays for its own opening.
    const auto apriSessione = [&] {
        // Here the number is used as the user id itself, not as part of a login. This relies on
        // the new archive numbering its users from 1 in the order they were inserted.
        const int n = utenteACaso();
        a.apri();
        const qint32 id = a.aggiungiSessione(n, adesso, QStringLiteral("POSTAZIONE01"));
        a.chiudi();
        return std::pair{n, id};
    };
    misura(state, apriSessione, [&](std::pair<int, qint32> sessione) {
        const auto [n, id] = sessione;
        a.apri();
        a.iniziaTransazione();
        benchmark::DoNotOptimize(a.cercaPerId(n));
        a.chiudiSessione(id, n, adesso, log);
        a.addebita(n, 0.025);
        a.conferma();
        a.chiudi();
    });
}
BENCHMARK(BM_ArchivioLogout)->Apply(unaAllaVolta);

namespace {
// One object plays all six parts that SessioneLogin is given, which is why parti is passed six
// times below. Its methods do nothing or return a fixed answer, so the tick's time is not spent in
// windows or processes; only the clock text is kept, for the benchmark to consume.
struct Inerte final : zt::IFinestraLogin,
                      zt::IRestrizioniUtente,
                      zt::INavigazione,
                      zt::IProgrammi,
                      zt::IAutenticazioneCarta,
                      zt::INotifiche {
    QString orologio;
    void ImpostaFinestra(const zt::RigaUtente*) override {}
    QString testoUtente() const override { return {}; }
    QString testoPassword() const override { return {}; }
    void svuotaCredenziali() override {}
    void focusPassword() override {}
    void impostaTestoOrologio(const QString& t) override { orologio = t; }
    void portaInCima() override {}
    void portaInPrimoPiano() override {}
    void ApplicaRestrizioniBrowser(bool) override {}
    void ImpostaDriveAbilitati(qint32) override {}
    void CreaPreferiti() override {}
    void ImpostaDominiocorrente(const QString&) override {}
    void CaricaListaProgrammi() override {}
    bool TerminaProcesso(const QString&) override { return true; }
    void RipulisciClienti() override {}
    std::optional<zt::RigaUtente> AutenticaSmartCard() override { return std::nullopt; }
    void NotificaConnessione(bool) override {}
};
} // namespace

// One tick of the session clock of a prepaid user (the dearest text), idle check included.
static void BM_TickOrologio(benchmark::State& state) {
    QTemporaryDir cartella;
    zt::FakeClock clock;
    zt::FakeRegionalSettings regionali;
    zt::FakeMessaggi messaggi;
    zt::FakeIdleTime inattivita;
    zt::FakeDesktopLock lock;
    zt::FakeSystemInfo sistema;
    zt::CodePage codePage;
    zt::TClientConfig client(cartella.path());
    zt::StatoSessione statoSessione(client);
    zt::StatoFinestra& stato = statoSessione.stato();
    zt::TConfig config(cartella.path(), {}, {}, codePage, regionali, sistema);
    zt::Archivio archivio(cartella.filePath(QStringLiteral("assente.mdb")));
    Inerte parti;
    zt::SessioneLogin sessione({statoSessione, client, config, archivio, clock, regionali, messaggi,
                                inattivita, lock, parti, parti, parti, parti, parti, parti});
    // The connected prepaid session is set up directly in the shared state, with no login, so the
    // archive above is never opened by this function.
    stato.UtenteConnesso = true;
    stato.ModalitaPrepagataUtente = true;
    stato.RilevaInattivita = true;
    // Large enough that charges over a long run should not use up the credit and change what a
    // tick does.
    stato.SaldoCorrente = 1e9;
    // Taken from the same fake clock that the loop advances, so the elapsed time starts at zero.
    stato.InizioSessione = clock.adesso();
    for (auto _ : state) {
        // Simulated time must move, or every tick would see the same instant. Ten ticks cover 9
        // seconds, so the elapsed time keeps growing as the loop runs.
        clock.avanzaMs(900);
        sessione.TimerAggiornaTimer();
        benchmark::DoNotOptimize(parti.orologio);
    }
}
BENCHMARK(BM_TickOrologio);

ZT_BENCHMARK_MAIN_QT()
