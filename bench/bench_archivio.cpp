// Login-path operations on a shop-sized archive: 100,000 users, 5,000,000 session rows.
// Each benchmark times every operation and reports the median and the 99th percentile in
// microseconds; BM_ScansioneUtenti also reports how many times slower reading and searching
// the whole Utenti table is than the indexed credential lookup.
// The archive is generated once into $ZT_BENCH_DIR (default /tmp/zt-bench-archivio) and reused.

#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int utenti = 100000;
constexpr long long sessioni = 5000000;
// Set by BM_CercaPerCredenziali and read by BM_ScansioneUtenti, so the first must run before the
// second in the same process. It stays 0 when a filter leaves the first one out.
double medianaRicercaIndicizzata = 0; // microseconds, for the ratio

QString percorsoArchivio() {
    const QString cartella =
        qEnvironmentVariable("ZT_BENCH_DIR", QStringLiteral("/tmp/zt-bench-archivio"));
    QDir().mkpath(cartella);
    return cartella + QStringLiteral("/ZentorivalExplorer.mdb");
}

void genera(const QString& percorso) {
    // The marker is created only after the data is committed, so an interrupted generation is
    // thrown away and started again at the next run. Only the existence of the two files is
    // checked: after changing `utenti`, `sessioni` or the rows' contents, delete the marker or the
    // folder, or the old data is used.
    const QString pronto = percorso + QStringLiteral(".pronto");
    if (QFile::exists(pronto) && QFile::exists(percorso))
        return;
    QFile::remove(percorso);
    zt::creaArchivioNuovo(percorso);
    const QString nome = QStringLiteral("bench_genera");
    {
        // The inner block ends the life of `db` before its connection is removed, because Qt
        // expects no QSqlDatabase object to be using a connection at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        zt::apriConnessione(db, percorso);
        // One transaction holds both inserts, so users and sessions reach the archive together.
        zt::esegui(db, QStringLiteral("BEGIN"));
        // The recursive query counts from 1 to `utenti`. User 7 gets login "utente7" and password
        // "pw7", which the benchmarks rebuild from the number alone; change both sides together.
        // UsaSmartCard is 1 for each tenth user.
        zt::esegui(db, QStringLiteral(
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) INSERT INTO Utenti (IDUtente, Login, Password, Nome, "
                           "Cognome, Saldo, UsaSmartCard, DriveAbilitati) SELECT i, 'utente' || "
                           "i, 'pw' || i, 'Nome' || i, 'Cognome' || i, 10, i % 10 = 0, 4 FROM n")
                           .arg(utenti));
        // The modulo deals the rows out evenly: 5,000,000 over 100,000 users is 50 sessions each,
        // with row 1 going to user 2 and row 100,000 to user 1. All of them are closed
        // (SessioneAperta 0).
        zt::esegui(
            db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < %1) INSERT INTO Sessioni (IDUtente, Inizio, Fine, Host, "
                               "SessioneAperta, Log) SELECT i % %2 + 1, '2026-01-01 10:00:00', "
                               "'2026-01-01 11:00:00', 'POSTAZIONE' || (i % 20), 0, "
                               "'01/01/2026*10:00:00*http://127.0.0.1/' FROM n")
                    .arg(sessioni)
                    .arg(utenti));
        zt::esegui(db, QStringLiteral("COMMIT"));
        db.close();
    }
    zt::rimuoviConnessione(nome);
    QFile f(pronto);
    (void)f.open(QIODevice::WriteOnly);
}

// Times each call of `operazione` and reports median and p99 in microseconds.
template <typename F> double misura(benchmark::State& state, F operazione) {
    std::vector<double> tempi;
    for (auto _ : state) {
        // The clock covers the whole callable, including the random user number and the strings
        // built inside it, but not the storing of the sample.
        const auto inizio = std::chrono::steady_clock::now();
        operazione();
        tempi.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inizio)
                .count());
    }
    std::sort(tempi.begin(), tempi.end());
    // For an even count this is the upper of the two middle values: index 1000 of 2000. At least
    // one iteration must have run.
    const double mediana = tempi[tempi.size() / 2];
    state.counters["mediana_us"] = mediana;
    // With 2000 samples this is index 1980, which leaves 19 samples after it. With the 20 samples
    // of BM_ScansioneUtenti it is index 19, simply the slowest one.
    state.counters["p99_us"] = tempi[std::min(tempi.size() - 1, tempi.size() * 99 / 100)];
    return mediana;
}

int utenteCasuale(std::mt19937& caso) {
    // Users whose number ends in 0 log in with a card; take the others.
    int n = std::uniform_int_distribution<int>(1, utenti)(caso);
    return n % 10 == 0 ? n + 1 : n;
}

void BM_CercaPerCredenziali(benchmark::State& state) {
    // The archive is opened before the timed loop, so the figures leave out the cost of
    // connecting. The fixed seed gives the same sequence of users at every run.
    zt::Archivio archivio(percorsoArchivio());
    archivio.apri();
    std::mt19937 caso(1);
    medianaRicercaIndicizzata = misura(state, [&] {
        const int n = utenteCasuale(caso);
        auto u = archivio.cercaPerCredenziali(QStringLiteral("utente%1").arg(n),
                                              QStringLiteral("pw%1").arg(n));
        // A miss would time a different path from a successful login, so it marks the benchmark as
        // failed.
        if (!u)
            state.SkipWithError("utente non trovato");
        benchmark::DoNotOptimize(u);
    });
}

void BM_UtenteGiaConnesso(benchmark::State& state) {
    zt::Archivio archivio(percorsoArchivio());
    archivio.apri();
    std::mt19937 caso(2);
    misura(state,
           [&] { benchmark::DoNotOptimize(archivio.UtenteGiaConnesso(utenteCasuale(caso))); });
}

void BM_AggiungiSessione(benchmark::State& state) {
    zt::Archivio archivio(percorsoArchivio());
    archivio.apri();
    std::mt19937 caso(3);
    misura(state, [&] {
        // Beginning and committing are part of the measured time, so each sample includes the cost
        // of the commit. The rows stay in the reused archive, which grows by 200 sessions per
        // pass.
        archivio.iniziaTransazione();
        const qint32 id = archivio.aggiungiSessione(
            utenteCasuale(caso), QDateTime::currentDateTime(), QStringLiteral("BENCH"));
        archivio.conferma();
        benchmark::DoNotOptimize(id);
    });
    // Leave no open session behind for the next run's open-session checks.
    QSqlDatabase db = QSqlDatabase::database(archivio.nomeConnessione());
    // Selecting by host also closes rows left open by an earlier run that stopped before reaching
    // this point.
    zt::esegui(db, QStringLiteral("UPDATE Sessioni SET SessioneAperta = 0 WHERE Host = 'BENCH'"));
}

void BM_AddebitoInTransazione(benchmark::State& state) {
    zt::Archivio archivio(percorsoArchivio());
    archivio.apri();
    std::mt19937 caso(4);
    misura(state, [&] {
        archivio.iniziaTransazione();
        // The amount is tiny because the archive is reused: 200 debits come to 0.02 over all
        // users, against a starting balance of 10 each.
        benchmark::DoNotOptimize(archivio.addebita(utenteCasuale(caso), 0.0001));
        archivio.conferma();
    });
}

// The literal approach: read the whole Utenti table and search it row by row.
void BM_ScansioneUtenti(benchmark::State& state) {
    zt::Archivio archivio(percorsoArchivio());
    archivio.apri();
    // This is the archive's own connection, fetched by name, so the scan runs on the same kind of
    // connection as the indexed lookup.
    QSqlDatabase db = QSqlDatabase::database(archivio.nomeConnessione());
    std::mt19937 caso(5);
    const double mediana = misura(state, [&] {
        const int n = utenteCasuale(caso);
        const QString login = QStringLiteral("utente%1").arg(n);
        const QString password = QStringLiteral("pw%1").arg(n);
        QSqlQuery q = zt::esegui(db, QStringLiteral("SELECT * FROM Utenti"));
        // Column positions are looked up once per query, which keeps the search by name out of the
        // row loop.
        const QSqlRecord r = q.record();
        const int iLogin = r.indexOf(QStringLiteral("Login"));
        const int iPassword = r.indexOf(QStringLiteral("Password"));
        const int iCarta = r.indexOf(QStringLiteral("UsaSmartCard"));
        bool trovato = false;
        // The loop stops at the match, so the time depends on how many rows come before the chosen
        // user. Password and card are read only once the login matches.
        while (!trovato && q.next())
            trovato = q.value(iLogin).toString() == login &&
                      q.value(iPassword).toString() == password && q.value(iCarta).toInt() == 0;
        benchmark::DoNotOptimize(trovato);
    });
    // Without the indexed median there is nothing to divide by, and the counter is left out. A
    // scan of 40,000 us against a lookup of 20 us would report 2000.
    if (medianaRicercaIndicizzata > 0)
        state.counters["rapporto_su_indice"] = mediana / medianaRicercaIndicizzata;
}

} // namespace

// Benchmarks run in the order registered here, and BM_ScansioneUtenti needs the median left by
// this one, so keep it first. Fixed iteration counts also fix the number of samples behind each
// percentile and the number of rows written.
BENCHMARK(BM_CercaPerCredenziali)->Iterations(2000);
BENCHMARK(BM_UtenteGiaConnesso)->Iterations(2000);
BENCHMARK(BM_AggiungiSessione)->Iterations(200);
BENCHMARK(BM_AddebitoInTransazione)->Iterations(200);
BENCHMARK(BM_ScansioneUtenti)->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Generation comes before any benchmark opens the archive, and outside every measurement. It
    // needs the application object above for the SQL driver, and it runs even when the command
    // line selects no benchmark.
    genera(percorsoArchivio());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
