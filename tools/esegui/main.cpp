// zentorival-esegui: runs a customer's program, or the customers' browser, under the customers'
// account, or ends every program of that account.
//
// Installed set-user-ID to the customers' account (never to root) and executable only by the
// kiosk account's group. The client starts customer programs and Chromium through it, so they
// cannot signal or trace the client or its supervisor, which run under the kiosk account: the
// kernel lets a process signal only processes of its own user, and trace only those of its own
// user and group. The helper never gives its caller more than the customers' account has.
//
//   zentorival-esegui PROGRAMMA [ARGOMENTI...]   runs PROGRAMMA (a path; no shell, no search)
//   zentorival-esegui --browser MODELLO PROFILO PROGRAMMA [ARGOMENTI...]
//        makes the browser profile PROFILO (a new folder "zentorival-chromium-*" in the
//        customers' home, theirs only) as a copy of MODELLO (a folder of the caller, read with
//        the caller's own rights), then runs PROGRAMMA keeping descriptors 3 and 4 (the
//        browser's DevTools pipe)
//   zentorival-esegui --rimuovi PROFILO          removes such a profile
//   zentorival-esegui                            ends every process of the customers' account,
//        removes everything it left (its home's entries, its files in /tmp, /var/tmp, /dev/shm
//        and /dev/mqueue, its System V IPC objects) and lays its home anew from the clean
//        model installed with the package
//
// The programs reach the display only with the customers' own authorisation (an untrusted
// one): ZENTORIVAL_XAUTH_CLIENTI names the caller's file holding it (Xauthority format, read
// with the caller's own rights). The helper copies it, as a file of the customers' account
// that only that account reads, to a fixed name in its home and points XAUTHORITY at it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pulizia.h"

namespace {

constexpr const char* prefissoProfilo = "zentorival-chromium-";
const char* const aiuto =
    "Uso: zentorival-esegui PROGRAMMA [ARGOMENTI...]\n"
    "     zentorival-esegui --browser MODELLO PROFILO PROGRAMMA [ARGOMENTI...]\n"
    "     zentorival-esegui --rimuovi PROFILO\n"
    "     zentorival-esegui\n"
    "\n"
    "Esegue un programma del cliente, o il browser con un profilo nuovo copiato da MODELLO,\n"
    "con l'account dei clienti; --rimuovi toglie un profilo; senza argomenti termina ogni\n"
    "programma dell'account dei clienti, ne toglie ogni file e ne rifà la cartella home.\n"
    "\n"
    "ZENTORIVAL_XAUTH_CLIENTI: file (formato Xauthority) con l'autorizzazione per il display\n"
    "da copiare nella casa dei clienti per il programma (XAUTHORITY).\n"
    "\n"
    "  --help     mostra questo aiuto\n"
    "  --version  mostra la versione\n";
// The clean home of the customers' account, installed with the package (readable by all).
constexpr const char* modelloCasa = ZT_MODELLO_CASA_CLIENTI;
constexpr std::size_t dimensioneMassima = 16u << 20; // a profile model is a few small files
constexpr const char* variabileAutorizzazione = "ZENTORIVAL_XAUTH_CLIENTI";
constexpr const char* nomeAutorizzazione = ".zentorival-xauthority";
constexpr std::size_t autorizzazioneMassima = 4096; // a few entries of a few dozen bytes

int errore(const std::string& cosa) {
    std::fprintf(stderr, "zentorival-esegui: %s: %s\n", cosa.c_str(), std::strerror(errno));
    return 126;
}

int rifiuto(const std::string& cosa) {
    std::fprintf(stderr, "zentorival-esegui: %s\n", cosa.c_str());
    return 2;
}

// A profile path this helper may make or remove: a direct child of the customers' home whose
// name starts with the profiles' prefix (no other folder, no way up).
bool profiloAmmesso(const std::string& profilo, const std::string& casa) {
    if (casa.empty() || profilo.size() <= casa.size() + 1 ||
        profilo.compare(0, casa.size(), casa) != 0 || profilo[casa.size()] != '/')
        return false;
    const std::string nome = profilo.substr(casa.size() + 1);
    return nome.rfind(prefissoProfilo, 0) == 0 && nome.size() > std::strlen(prefissoProfilo) &&
           nome.find('/') == std::string::npos && nome != "." && nome != "..";
}

// One file or folder of the model, path relative to it.
struct Voce {
    std::string percorso;
    bool cartella = false;
    std::string contenuto;
};

// Reads the model's tree (regular files and folders only; links are not followed).
bool leggiModello(int cartella, const std::string& prefisso, std::vector<Voce>& voci,
                  std::size_t& totale) {
    DIR* d = ::fdopendir(cartella);
    if (!d) {
        ::close(cartella);
        return false;
    }
    bool ok = true;
    while (const dirent* e = ::readdir(d)) {
        const std::string nome = e->d_name;
        if (nome == "." || nome == "..")
            continue;
        const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            ok = false;
            if (fd >= 0)
                ::close(fd);
            break;
        }
        const std::string percorso = prefisso + nome;
        if (S_ISDIR(st.st_mode)) {
            voci.push_back({percorso, true, {}});
            if (!leggiModello(fd, percorso + "/", voci, totale)) {
                ok = false;
                break;
            }
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        Voce v{percorso, false, {}};
        char blocco[65536];
        ssize_t n = 0;
        while ((n = ::read(fd, blocco, sizeof blocco)) > 0 && totale <= dimensioneMassima) {
            v.contenuto.append(blocco, static_cast<std::size_t>(n));
            totale += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (n < 0 || totale > dimensioneMassima) {
            ok = false;
            break;
        }
        voci.push_back(std::move(v));
    }
    ::closedir(d);
    return ok;
}

// Fills the new, empty profile folder.
bool scriviProfilo(const std::string& profilo, const std::vector<Voce>& voci) {
    for (const Voce& v : voci) {
        const std::string percorso = profilo + "/" + v.percorso;
        if (v.cartella) {
            if (::mkdir(percorso.c_str(), 0700) != 0)
                return false;
            continue;
        }
        const int fd =
            ::open(percorso.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        std::size_t scritti = 0;
        while (scritti < v.contenuto.size()) {
            const ssize_t n =
                ::write(fd, v.contenuto.data() + scritti, v.contenuto.size() - scritti);
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            scritti += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    return true;
}

int rimuoviVoce(const char* percorso, const struct stat*, int tipo, FTW*) {
    return tipo == FTW_DP ? ::rmdir(percorso) : ::unlink(percorso);
}

bool rimuoviProfilo(const std::string& profilo) {
    return ::nftw(profilo.c_str(), rimuoviVoce, 16, FTW_DEPTH | FTW_PHYS) == 0 || errno == ENOENT;
}

// After a customer: every process of the customers' account ends, everything it left goes, its
// home is laid anew from the model. As much as possible is removed whatever fails.
int ripulisci(uid_t clienti, const std::string& casa) {
    bool ok = pulizia::terminaProcessi(clienti);
    ok = pulizia::svuotaCasa(casa, clienti) && ok;
    for (const char* temporanea : {"/tmp", "/var/tmp", "/dev/shm", "/dev/mqueue"})
        ok = pulizia::rimuoviDi(temporanea, clienti) && ok;
    ok = pulizia::rimuoviIpc(clienti) && ok;
    std::vector<Voce> modello;
    std::size_t totale = 0;
    const int cartella = ::open(modelloCasa, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (cartella < 0 || !leggiModello(cartella, "", modello, totale)) {
        errore(std::string("modello della home ") + modelloCasa);
        return 1;
    }
    if (!scriviProfilo(casa, modello)) {
        errore(std::string("home ") + casa);
        return 1;
    }
    return ok ? 0 : 1;
}

// Whether `dati` is a list of Xauthority entries with MIT-MAGIC-COOKIE-1 cookies only: the
// helper passes on an authorisation for the display, never any other file of the caller.
bool autorizzazioneValida(const std::string& dati) {
    std::size_t i = 0;
    const auto campo = [&](std::string* valore) {
        if (i + 2 > dati.size())
            return false;
        const std::size_t n =
            (static_cast<unsigned char>(dati[i]) << 8) | static_cast<unsigned char>(dati[i + 1]);
        i += 2;
        if (i + n > dati.size())
            return false;
        if (valore)
            *valore = dati.substr(i, n);
        i += n;
        return true;
    };
    if (dati.empty())
        return false;
    while (i < dati.size()) {
        std::string nome;
        std::string cookie;
        i += 2; // family
        if (i > dati.size() || !campo(nullptr) || !campo(nullptr) || !campo(&nome) ||
            !campo(&cookie) || nome != "MIT-MAGIC-COOKIE-1" || cookie.size() != 16)
            return false;
    }
    return true;
}

// The caller's authorisation file, read with its rights; empty when it cannot be read.
std::string leggiAutorizzazione(const char* percorso) {
    if (percorso[0] != '/')
        return {};
    const int fd = ::open(percorso, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0)
        return {};
    std::string dati;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= autorizzazioneMassima) {
        char blocco[autorizzazioneMassima + 1];
        ssize_t n = 0;
        while ((n = ::read(fd, blocco, sizeof blocco)) > 0 &&
               dati.size() + static_cast<std::size_t>(n) <= autorizzazioneMassima)
            dati.append(blocco, static_cast<std::size_t>(n));
        if (n != 0)
            dati.clear();
    }
    ::close(fd);
    return autorizzazioneValida(dati) ? dati : std::string();
}

// Writes the authorisation as the customers' file `casa`/.zentorival-xauthority: a new 0600
// file (never one that exists, never through a link) renamed over the fixed name.
bool scriviAutorizzazione(const std::string& casa, const std::string& dati, std::string& file) {
    file = casa + "/" + nomeAutorizzazione;
    std::string temporaneo = file + ".XXXXXX";
    const int fd = ::mkostemp(temporaneo.data(), O_CLOEXEC); // O_CREAT | O_EXCL, 0600
    if (fd < 0)
        return false;
    std::size_t scritti = 0;
    while (scritti < dati.size()) {
        const ssize_t n = ::write(fd, dati.data() + scritti, dati.size() - scritti);
        if (n <= 0)
            break;
        scritti += static_cast<std::size_t>(n);
    }
    const bool ok = scritti == dati.size() && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temporaneo.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporaneo.c_str());
        errno = e;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // Texts only, before any change of user or file.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(aiuto, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zentorival-esegui %s\n", ZT_VERSIONE);
        return 0;
    }
    const uid_t chiamante = ::getuid();
    const uid_t clienti = ::geteuid();
    const gid_t gruppo = ::getegid();
    const bool browser = argc >= 5 && std::strcmp(argv[1], "--browser") == 0;
    const bool esegue = argc >= 2 && std::strcmp(argv[1], "--rimuovi") != 0;
    const char* fileAutorizzazione = ::getenv(variabileAutorizzazione);

    // The browser's profile model is the caller's: read with the caller's rights (the file
    // system user id may always be set to the real one), before anything else changes.
    std::vector<Voce> modello;
    if (browser) {
        ::setfsuid(chiamante);
        const int cartella = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::size_t totale = 0;
        const bool letto = cartella >= 0 && leggiModello(cartella, "", modello, totale);
        ::setfsuid(clienti);
        if (!letto)
            return errore(std::string("modello del profilo ") + argv[2]);
    }
    // Likewise the caller's authorisation for the display.
    std::string autorizzazione;
    if (esegue && fileAutorizzazione) {
        ::setfsuid(chiamante);
        autorizzazione = leggiAutorizzazione(fileAutorizzazione);
        ::setfsuid(clienti);
        if (autorizzazione.empty())
            return rifiuto(std::string("autorizzazione per il display non valida: ") +
                           fileAutorizzazione);
    }

    // Every id becomes the customers' one, so the program keeps no way back to the caller's.
    if (::setresgid(gruppo, gruppo, gruppo) != 0 || ::setresuid(clienti, clienti, clienti) != 0)
        return errore("cambio di utente non riuscito");
    // Nothing the client had open reaches the customer's program; the browser keeps its pipe.
    ::close_range(browser ? 5 : 3, ~0U, 0);

    const passwd* pw = ::getpwuid(clienti);
    const std::string casa = pw && pw->pw_dir ? pw->pw_dir : "";
    // What points into the kiosk account's session (its run-time folder, its bus, its X
    // cookie) is of no use to this account, which reaches the display with its own cookie.
    for (const char* variabile :
         {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", variabileAutorizzazione})
        ::unsetenv(variabile);
    if (pw) {
        ::setenv("HOME", pw->pw_dir, 1);
        ::setenv("USER", pw->pw_name, 1);
        ::setenv("LOGNAME", pw->pw_name, 1);
        if (::chdir(pw->pw_dir) != 0)
            ::chdir("/");
    }

    if (argc < 2) {
        // Only a real change of account makes "every process of this user" the customers'
        // programs; otherwise it would be the caller's own (the client, the supervisor).
        if (clienti == chiamante || clienti == 0 || casa.empty() || casa == "/")
            return rifiuto("non installato per l'account dei clienti");
        return ripulisci(clienti, casa);
    }
    if (std::strcmp(argv[1], "--rimuovi") == 0) {
        if (argc != 3 || !profiloAmmesso(argv[2], casa))
            return rifiuto("profilo non ammesso");
        return rimuoviProfilo(argv[2]) ? 0 : errore(argv[2]);
    }
    if (!autorizzazione.empty()) {
        std::string file;
        if (casa.empty() || !scriviAutorizzazione(casa, autorizzazione, file))
            return errore("autorizzazione per il display non scritta");
        ::setenv("XAUTHORITY", file.c_str(), 1);
    }
    if (browser) {
        if (!profiloAmmesso(argv[3], casa))
            return rifiuto(std::string("profilo non ammesso: ") + argv[3]);
        // A new folder, never one that exists (whoever made it).
        if (::mkdir(argv[3], 0700) != 0)
            return errore(std::string("profilo ") + argv[3]);
        if (!scriviProfilo(argv[3], modello)) {
            const int e = errno;
            rimuoviProfilo(argv[3]);
            errno = e;
            return errore(std::string("profilo ") + argv[3]);
        }
        ::execv(argv[4], argv + 4);
        return errore(argv[4]);
    }
    ::execv(argv[1], argv + 1);
    return errore(argv[1]);
}
