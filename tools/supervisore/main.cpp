// zentorival-supervisore: keeps the workstation client running in the kiosk session.
//
// The client is started again, at once, whenever it ends for any reason but the
// administrator's close (exit status 0): a crash, kill -9, a SIGTERM that did not come from a
// stop of the system. The new client locks the desktop as its first act and settles the session
// its predecessor left open. A stop of the supervisor itself (SIGTERM, SIGINT, SIGHUP: the X
// session or the system ending) is passed on to the client, which ends its session normally;
// then both end.
//
// A start the client refused (exit status 75: archive not open, browser missing; it has shown
// why) or a client that died within a second is tried again after a wait that doubles at every
// such end, from 1 s up to 60 s, so a condition that lasts never makes a busy loop; the first
// client that runs normally brings the wait back to 1 s. Nothing of the customer runs meanwhile
// and the X session stays up, so the operator sees the message again at every try.
//
//   zentorival-supervisore [--prima-del-riavvio PROGRAMMA] -- CLIENT [ARGOMENTI...]
//
// The client runs in a process group of its own; when it dies, what it started and left behind
// in that group (the browser, for one) is ended at once, so nothing of the dead session stays on
// the screen. --prima-del-riavvio runs PROGRAMMA (no shell, waited for) right after every end
// that is followed by a restart, for instance the helper that ends what the customer left
// running.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const uso =
    "Uso: zentorival-supervisore [--prima-del-riavvio PROGRAMMA] -- CLIENT [ARGOMENTI...]\n";
// What --help adds after the usage line.
const char* const aiuto =
    "\n"
    "Tiene in funzione il client della postazione nella sessione del chiosco: lo avvia di nuovo\n"
    "quando termina per un motivo diverso dalla chiusura dell'amministratore.\n"
    "\n"
    "Opzioni:\n"
    "  --prima-del-riavvio PROGRAMMA  esegue PROGRAMMA dopo ogni fine seguita da un riavvio\n"
    "  --help                         mostra questo aiuto\n"
    "  --version                      mostra la versione\n";

using Orologio = std::chrono::steady_clock;

constexpr auto vitaMinima = std::chrono::milliseconds(1000); // a client that fails at once
constexpr int primaAttesa = 1;                               // s, after a refused start
constexpr int attesaMassima = 60;                            // s
constexpr int esitoAvvioRifiutato = 75;                      // the client's EX_TEMPFAIL
constexpr int secondiPerFinire = 60; // a stopping client's time to settle the session

void messaggio(const std::string& testo) {
    std::fprintf(stderr, "zentorival-supervisore: %s\n", testo.c_str());
}

pid_t avvia(const std::vector<char*>& argv, const sigset_t& originale, bool gruppoProprio) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (gruppoProprio)
            ::setpgid(0, 0);
        ::sigprocmask(SIG_SETMASK, &originale, nullptr);
        ::execv(argv[0], argv.data());
        std::fprintf(stderr, "zentorival-supervisore: impossibile avviare %s: %s\n", argv[0],
                     std::strerror(errno));
        ::_exit(127);
    }
    return pid;
}

void esegui(const std::string& programma, const sigset_t& originale) {
    std::vector<char*> argv{const_cast<char*>(programma.c_str()), nullptr};
    const pid_t pid = avvia(argv, originale, false);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
}

std::string descrizione(int stato) {
    if (WIFSIGNALED(stato))
        return "terminato dal segnale " + std::to_string(WTERMSIG(stato));
    return "uscito con codice " + std::to_string(WEXITSTATUS(stato));
}

// Passes the stop on and waits for the client to settle and end; SIGKILL after a long grace.
void fermaClient(pid_t client) {
    ::kill(client, SIGTERM);
    for (int i = 0; i < secondiPerFinire * 10; ++i) {
        if (::waitpid(client, nullptr, WNOHANG) == client) {
            ::kill(-client, SIGKILL); // whatever the client left in its group
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(-client, SIGKILL);
    ::waitpid(client, nullptr, 0);
}

// Waits `secondi` for a stop of the supervisor; true when one came (the wait is cut short).
bool fermatoDurante(int secondi, const sigset_t& attesi) {
    const auto fine = Orologio::now() + std::chrono::seconds(secondi);
    for (;;) {
        const auto resto = fine - Orologio::now();
        if (resto <= Orologio::duration::zero())
            return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(resto).count();
        const timespec limite{static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000};
        siginfo_t info{};
        const int segnale = ::sigtimedwait(&attesi, &info, &limite);
        if (segnale > 0 && segnale != SIGCHLD)
            return true;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    std::string primaDelRiavvio;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(uso, stdout);
            std::fputs(aiuto, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("zentorival-supervisore %s\n", ZT_VERSIONE);
            return 0;
        }
        if (a == "--prima-del-riavvio" && i + 1 < argc) {
            primaDelRiavvio = argv[++i];
        } else if (a == "--") {
            ++i;
            break;
        } else {
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "%s", uso);
        return 2;
    }
    std::vector<char*> client(argv + i, argv + argc);
    client.push_back(nullptr);

    // Every signal of interest is taken synchronously, so nothing is lost between two waits.
    sigset_t attesi;
    sigset_t originale;
    sigemptyset(&attesi);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&attesi, s);
    ::sigprocmask(SIG_BLOCK, &attesi, &originale);

    int attesa = primaAttesa;
    // Why the last client ended and when: the next one is told, with the seconds the
    // workstation ran without a client, for the operations' trail.
    std::string motivo;
    Orologio::time_point fineClient{};
    for (;;) {
        if (!motivo.empty()) {
            const auto senza =
                std::chrono::duration_cast<std::chrono::seconds>(Orologio::now() - fineClient);
            ::setenv("ZENTORIVAL_RIAVVIO",
                     (motivo + "; " + std::to_string(senza.count()) + " s senza client").c_str(),
                     1);
        }
        const auto avvio = Orologio::now();
        const pid_t pid = avvia(client, originale, true);
        if (pid < 0) {
            messaggio(std::string("fork non riuscita: ") + std::strerror(errno));
            if (fermatoDurante(attesa, attesi))
                return 0;
            attesa = std::min(attesa * 2, attesaMassima);
            continue;
        }
        int stato = 0;
        for (;;) {
            siginfo_t info{};
            if (::sigwaitinfo(&attesi, &info) < 0)
                continue;
            if (info.si_signo != SIGCHLD) {
                fermaClient(pid);
                return 0;
            }
            if (::waitpid(pid, &stato, WNOHANG) == pid)
                break;
            // Other children (the helper before a restart) are reaped where they are waited.
        }
        fineClient = Orologio::now();
        ::kill(-pid, SIGKILL); // what the client left in its group: nothing of it stays on screen
        if (WIFEXITED(stato) && WEXITSTATUS(stato) == 0)
            return 0; // the administrator's close
        // Whatever the customer left running ends with the dead client's session, at once.
        if (!primaDelRiavvio.empty())
            esegui(primaDelRiavvio, originale);
        const bool rifiutato = WIFEXITED(stato) && WEXITSTATUS(stato) == esitoAvvioRifiutato;
        motivo = descrizione(stato);
        if (!rifiutato && Orologio::now() - avvio >= vitaMinima) {
            messaggio("client " + descrizione(stato) + ": riavvio");
            attesa = primaAttesa;
            continue;
        }
        messaggio("client " + descrizione(stato) + (rifiutato ? " (avvio rifiutato)" : "") +
                  ": nuovo tentativo fra " + std::to_string(attesa) + " s");
        if (fermatoDurante(attesa, attesi))
            return 0;
        attesa = std::min(attesa * 2, attesaMassima);
    }
}
