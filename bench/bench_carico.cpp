// Load of many workstations on one archive, with time compressed: every simulated workstation
// has its own archive connection (SQLite: opened and closed around each operation; PostgreSQL:
// kept, as the client does, opened when the workstation starts, 16 at a time, before the clock)
// and does what a workstation does: a login (all workstations within the first real second), a
// debit every 30 s of simulated time, a logout with the final debit. Prints p50, p99 and the
// largest time of each operation, the errors, and checks that every charge landed exactly once:
// the sum of the debits done equals the sum of the balance changes. With PostgreSQL it also
// prints the memory of the server's processes and of this program, per connection.
//
//   bench_carico [--motore sqlite|postgresql] [--postazioni N] [--minuti M] [--compressione K]
//                [--fili T] [--pooler P]
// K: simulated seconds per real second (default 30: a debit per workstation every second, K
// times the debits of N real workstations; 1 is the real rate).
// T: threads that drive the workstations (default 32); each workstation stays on one thread, so
// a thread serves N/T workstations one operation at a time.
// PostgreSQL runs on a private server started for the run (as for the tests), with room for N
// connections; a few thousand need `ulimit -n` above N for this program (it raises its own soft
// limit to the hard one).
// P: the workstations reach the server through PgBouncer pooling by transaction over P server
// connections (default 0: each workstation has a server connection of its own), as a shop
// with more workstations than its server has memory for server processes.

#include "ClusterPostgres.h"
#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <semaphore>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace zt;
using Orologio = std::chrono::steady_clock;

namespace {

struct Parametri {
    TipoMotore motore = TipoMotore::SQLite;
    int postazioni = 100;
    double minuti = 5;
    double compressione = 30;
    int fili = 32;
    int pooler = 0; // server connections behind a transaction pooler; 0: none
};

constexpr double importoAddebito = 0.025; // 30 s at 3 euro an hour
constexpr double saldoIniziale = 1000;

struct Misure {
    std::map<std::string, std::vector<double>> tempi; // operation -> milliseconds
    std::map<std::string, int> errori;
    double addebitato = 0;     // what the workstations were charged, summed
    double ritardoMassimo = 0; // ms an operation started after its time (the driver's lag)
    void unisci(const Misure& altre) {
        for (const auto& [op, t] : altre.tempi)
            tempi[op].insert(tempi[op].end(), t.begin(), t.end());
        for (const auto& [op, n] : altre.errori)
            errori[op] += n;
        addebitato += altre.addebitato;
        ritardoMassimo = std::max(ritardoMassimo, altre.ritardoMassimo);
    }
};

struct Evento {
    double quando; // real seconds from the start
    int postazione;
    int tipo; // 0 login, 1 debit, 2 logout
    bool operator>(const Evento& e) const { return quando > e.quando; }
};

double millisecondiDa(Orologio::time_point avvio) {
    return std::chrono::duration<double, std::milli>(Orologio::now() - avvio).count();
}

// One thread's workstations, in time order. The server's workstations connect first; then the
// thread says it is ready and waits for the common start.
// Workstations switched on at the same moment: more would only make the server's start-up
// (authentication is deliberately costly) time out, which is no figure of the load.
std::counting_semaphore<> accensioni(16);

void guida(const IndirizzoArchivio& indirizzo, const Parametri& p, int primo, int passo,
           std::latch& pronti, std::shared_future<Orologio::time_point> partenza,
           std::latch& finiti, std::shared_future<void> congedo, Misure& misure) {
    std::mt19937 caso(primo);
    std::uniform_real_distribution<double> uniforme(0, 1);
    const double periodo = 30 / p.compressione;         // real seconds between debits
    const double fine = p.minuti * 60 / p.compressione; // real seconds until the logouts
    std::map<int, std::unique_ptr<Archivio>> archivi;
    std::map<int, qint32> sessioni;
    std::priority_queue<Evento, std::vector<Evento>, std::greater<>> coda;
    for (int i = primo; i < p.postazioni; i += passo) {
        auto archivio = std::make_unique<Archivio>(indirizzo);
        if (indirizzo.motore == TipoMotore::PostgreSQL) {
            accensioni.acquire();
            const auto avvio = Orologio::now();
            try {
                archivio->apri();
                archivio->chiudi();
                misure.tempi["connessione"].push_back(millisecondiDa(avvio));
            } catch (const std::exception& ex) {
                if (misure.errori["connessione"]++ < 3)
                    std::fprintf(stderr, "connessione %d: %s\n", i + 1, ex.what());
            }
            accensioni.release();
        }
        archivi[i] = std::move(archivio);
        coda.push({uniforme(caso), i, 0});
    }
    pronti.count_down();
    const Orologio::time_point inizio = partenza.get();
    while (!coda.empty()) {
        const Evento e = coda.top();
        coda.pop();
        std::this_thread::sleep_until(inizio + std::chrono::duration<double>(e.quando));
        const auto avvio = Orologio::now();
        misure.ritardoMassimo = std::max(
            misure.ritardoMassimo,
            std::chrono::duration<double, std::milli>(avvio - inizio).count() - e.quando * 1000);
        Archivio& a = *archivi[e.postazione];
        const qint32 id = e.postazione + 1;
        const char* nome = e.tipo == 0 ? "login" : e.tipo == 1 ? "addebito" : "logout";
        try {
            a.apri();
            const QDateTime adesso = QDateTime::currentDateTime();
            if (e.tipo == 0) {
                const auto u = a.cercaPerCredenziali(QStringLiteral("p%1").arg(id),
                                                     QStringLiteral("x%1").arg(id));
                if (!u || a.UtenteGiaConnesso(id))
                    throw ErroreArchivio("login rifiutato");
                a.preferiti();
                a.iniziaTransazione();
                sessioni[e.postazione] =
                    a.aggiungiSessione(id, adesso, QStringLiteral("PC%1").arg(id));
                a.conferma();
            } else {
                // As the client: the debit marks the session's charged time with it; the logout
                // marks its settlement as applied, then closes the row and settles.
                const qint32 sessione = sessioni[e.postazione];
                a.iniziaTransazione();
                if (e.tipo == 2) {
                    a.segnaVoceGiornale(QStringLiteral("chiusura-%1").arg(sessione), adesso);
                    a.cercaPerId(id);
                    a.chiudiSessione(sessione, id, adesso, QString(), true);
                }
                if (!a.addebita(id, importoAddebito))
                    throw ErroreArchivio("utente mancante");
                if (e.tipo == 1)
                    a.segnaAddebitatoFino(QStringLiteral("addebiti-%1").arg(sessione), adesso);
                a.conferma();
                misure.addebitato += importoAddebito;
            }
            a.chiudi();
            misure.tempi[nome].push_back(millisecondiDa(avvio));
        } catch (const std::exception& ex) {
            a.chiudi();
            if (misure.errori[nome]++ < 3)
                std::fprintf(stderr, "%s %d: %s\n", nome, id, ex.what());
        }
        if (e.tipo == 0)
            coda.push({1 + uniforme(caso) * periodo, e.postazione, 1});
        else if (e.tipo == 1)
            coda.push(e.quando + periodo < fine ? Evento{e.quando + periodo, e.postazione, 1}
                                                : Evento{fine + uniforme(caso), e.postazione, 2});
    }
    // The connections stay until the memory of all workstations after their work is measured.
    finiti.count_down();
    congedo.wait();
    archivi.clear();
}

double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

double sommaSaldi(const IndirizzoArchivio& indirizzo) {
    QSqlDatabase db = nuovaConnessione(indirizzo, QStringLiteral("zt_carico_"));
    const QString nome = db.connectionName();
    double somma = 0;
    {
        apriConnessione(db, indirizzo);
        QSqlQuery q = esegui(db, QStringLiteral("SELECT sum(Saldo) FROM Utenti"));
        q.next();
        somma = q.value(0).toDouble();
        q = QSqlQuery();
        db.close();
    }
    db = QSqlDatabase();
    rimuoviConnessione(nome);
    return somma;
}

void preparaUtenti(const IndirizzoArchivio& indirizzo, int n) {
    creaArchivioNuovo(indirizzo);
    QSqlDatabase db = nuovaConnessione(indirizzo, QStringLiteral("zt_carico_"));
    const QString nome = db.connectionName();
    {
        apriConnessione(db, indirizzo);
        esegui(db, QStringLiteral("BEGIN"));
        for (int i = 1; i <= n; ++i) {
            RigaUtente u;
            u.Login = QStringLiteral("p%1").arg(i);
            u.Password = QStringLiteral("x%1").arg(i);
            u.Saldo = saldoIniziale;
            inserisciUtente(db, u);
        }
        esegui(db, QStringLiteral("COMMIT"));
        db.close();
    }
    db = QSqlDatabase();
    rimuoviConnessione(nome);
}

// Kilobytes of memory of the processes that are only theirs (proportional set size), summed
// over `pid` and every process below it.
long memoriaAlbero(qint64 pid) {
    QList<qint64> processi{pid};
    long kb = 0;
    for (qsizetype i = 0; i < processi.size(); ++i) {
        QFile stato(QStringLiteral("/proc/%1/smaps_rollup").arg(processi[i]));
        if (stato.open(QIODevice::ReadOnly))
            for (const QByteArray& riga : stato.readAll().split('\n'))
                if (riga.startsWith("Pss:"))
                    kb += riga.mid(4).trimmed().split(' ').first().toLong();
        QDirIterator fili(QStringLiteral("/proc/%1/task").arg(processi[i]),
                          QDir::Dirs | QDir::NoDotAndDotDot);
        while (fili.hasNext()) {
            QFile figli(fili.next() + QStringLiteral("/children"));
            if (figli.open(QIODevice::ReadOnly))
                for (const QByteArray& f : figli.readAll().split(' '))
                    if (f.trimmed().toLongLong() > 0)
                        processi << f.trimmed().toLongLong();
        }
    }
    return kb;
}

// Each server connection is a socket of this program.
void alzaLimiteFile() {
    rlimit limite{};
    if (getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
        limite.rlim_cur = limite.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limite);
    }
}

Parametri leggiParametri(const QStringList& a) {
    Parametri p;
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--motore"))
            p.motore = a[i + 1] == QLatin1String("postgresql") ? TipoMotore::PostgreSQL
                                                               : TipoMotore::SQLite;
        else if (a[i] == QLatin1String("--postazioni"))
            p.postazioni = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--minuti"))
            p.minuti = a[i + 1].toDouble();
        else if (a[i] == QLatin1String("--compressione"))
            p.compressione = a[i + 1].toDouble();
        else if (a[i] == QLatin1String("--fili"))
            p.fili = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--pooler"))
            p.pooler = std::max(0, a[i + 1].toInt());
    }
    p.fili = std::max(1, std::min(p.fili, p.postazioni));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Parametri p = leggiParametri(app.arguments());
    const bool server = p.motore == TipoMotore::PostgreSQL;
    QTemporaryDir cartella;
    std::unique_ptr<test::ClusterPostgres> cluster;
    IndirizzoArchivio indirizzo =
        IndirizzoArchivio::sqlite(cartella.filePath(QStringLiteral("ZentorivalExplorer.mdb")));
    const bool pooler = server && p.pooler > 0;
    try {
        alzaLimiteFile(); // before the pooler starts: it inherits the limit
        if (server) {
            cluster =
                std::make_unique<test::ClusterPostgres>((pooler ? p.pooler : p.postazioni) + 20);
            indirizzo = cluster->creaDatabase(QStringLiteral("zentorival"));
        }
        preparaUtenti(indirizzo, p.postazioni);
        const double prima = sommaSaldi(indirizzo);
        // The balances are read on the server itself, the workstations work through the pooler.
        const IndirizzoArchivio diretto = indirizzo;
        if (pooler) {
            cluster->avviaPooler(p.pooler, p.postazioni + 10);
            indirizzo = cluster->attraversoPooler(indirizzo);
        }

        std::vector<Misure> misure(static_cast<size_t>(p.fili));
        std::vector<std::thread> fili;
        std::latch pronti(p.fili);
        std::latch finiti(p.fili);
        std::promise<void> fine;
        const std::shared_future<void> congedo = fine.get_future().share();
        std::promise<Orologio::time_point> via;
        const std::shared_future<Orologio::time_point> partenza = via.get_future().share();
        for (int f = 0; f < p.fili; ++f)
            fili.emplace_back(guida, std::cref(indirizzo), std::cref(p), f, p.fili,
                              std::ref(pronti), partenza, std::ref(finiti), congedo,
                              std::ref(misure[static_cast<size_t>(f)]));
        pronti.wait();
        via.set_value(Orologio::now() + std::chrono::milliseconds(500));
        // Memory with every workstation still connected after its work (each server process
        // has grown its caches by then).
        finiti.wait();
        const long memoriaServer = server ? memoriaAlbero(cluster->pid()) +
                                                (pooler ? memoriaAlbero(cluster->pidPooler()) : 0)
                                          : 0;
        const long memoriaProgramma = memoriaAlbero(QCoreApplication::applicationPid());
        fine.set_value();
        for (std::thread& t : fili)
            t.join();
        Misure tutte;
        for (const Misure& m : misure)
            tutte.unisci(m);
        const double dopo = sommaSaldi(diretto);

        std::printf("motore %s, %d postazioni, %.1f minuti simulati, compressione %.0fx, %d fili\n",
                    server ? "postgresql" : "sqlite", p.postazioni, p.minuti, p.compressione,
                    p.fili);
        if (pooler)
            std::printf("attraverso PgBouncer, per transazione, su %d connessioni al server\n",
                        p.pooler);
        std::printf("%-10s %8s %10s %10s %10s %7s\n", "operazione", "numero", "p50 ms", "p99 ms",
                    "max ms", "errori");
        int errori = 0;
        for (const char* op : {"connessione", "login", "addebito", "logout"}) {
            if (!server && op == std::string("connessione"))
                continue;
            const auto& t = tutte.tempi[op];
            errori += tutte.errori[op];
            std::printf("%-10s %8zu %10.2f %10.2f %10.2f %7d\n", op, t.size(), percentile(t, 0.5),
                        percentile(t, 0.99),
                        t.empty() ? 0.0 : *std::max_element(t.begin(), t.end()), tutte.errori[op]);
        }
        const double variazione = arrotondaEuro(prima - dopo);
        const double addebitato = arrotondaEuro(tutte.addebitato);
        const bool esatto = std::abs(variazione - addebitato) < 0.00005;
        std::printf("ritardo massimo del simulatore: %.0f ms\n", tutte.ritardoMassimo);
        if (server)
            std::printf("memoria alla fine, ancora collegati: server%s %.0f MB (%.0f kB per "
                        "postazione), questo programma %.0f MB (%.0f kB per postazione)\n",
                        pooler ? " e pooler" : "", static_cast<double>(memoriaServer) / 1024,
                        static_cast<double>(memoriaServer) / p.postazioni,
                        static_cast<double>(memoriaProgramma) / 1024,
                        static_cast<double>(memoriaProgramma) / p.postazioni);
        std::printf("addebiti: somma addebitata %.4f, variazione dei saldi %.4f: %s\n", addebitato,
                    variazione, esatto ? "ognuno una volta sola" : "DIFFERENZA");
        return esatto && errori == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Errore: %s\n", e.what());
        return 2;
    }
}
