#include "pulizia.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pulizia {

namespace {

// Deeper folders than this are left and reported (each level holds a descriptor).
constexpr int profonditaMassima = 4096;
constexpr auto attesaMassima = std::chrono::seconds(5);

void segnala(const std::string& cosa, int errore) {
    std::fprintf(stderr, "zentorival-esegui: non rimosso %s: %s\n", cosa.c_str(),
                 std::strerror(errore));
}

// Whether the process `pid` lives (not a zombie) under `utente` as any of its user ids.
bool vivoDi(const std::string& pid, uid_t utente) {
    std::ifstream stato("/proc/" + pid + "/status");
    std::string riga;
    bool suo = false;
    bool vivo = false;
    while (std::getline(stato, riga)) {
        if (riga.rfind("State:", 0) == 0) {
            const auto lettera = riga.find_first_not_of(" \t", 6);
            vivo = lettera != std::string::npos && riga[lettera] != 'Z' && riga[lettera] != 'X';
        } else if (riga.rfind("Uid:", 0) == 0) {
            std::istringstream campi(riga.substr(4));
            uid_t id = 0;
            while (campi >> id)
                suo = suo || id == utente;
        }
    }
    return suo && vivo;
}

bool restaQualcuno(uid_t utente) {
    DIR* d = ::opendir("/proc");
    if (!d)
        return true;
    const std::string io = std::to_string(::getpid());
    bool resta = false;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9' || io == e->d_name)
            continue;
        if (vivoDi(e->d_name, utente)) {
            resta = true;
            break;
        }
    }
    ::closedir(d);
    return resta;
}

// The names in the folder open at `cartella` (the descriptor stays open).
std::vector<std::string> nomiIn(int cartella) {
    std::vector<std::string> nomi;
    const int copia = ::fcntl(cartella, F_DUPFD_CLOEXEC, 0);
    DIR* d = copia >= 0 ? ::fdopendir(copia) : nullptr;
    if (!d) {
        if (copia >= 0)
            ::close(copia);
        return nomi;
    }
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            nomi.emplace_back(e->d_name);
    ::closedir(d);
    return nomi;
}

bool svuota(int cartella, dev_t disco, const std::string& dove, int profondita);

// Removes `nome` in the folder open at `cartella`, a folder with everything in it. A link is
// removed as a link; a folder on another file system (a mount) is left and reported.
bool rimuovi(int cartella, const std::string& nome, dev_t disco, const std::string& dove,
             int profondita) {
    const std::string percorso = dove + "/" + nome;
    struct stat st {};
    if (::fstatat(cartella, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        segnala(percorso, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(cartella, nome.c_str(), 0) == 0 || errno == ENOENT)
            return true;
        segnala(percorso, errno);
        return false;
    }
    if (st.st_dev != disco || profondita >= profonditaMassima) {
        segnala(percorso, st.st_dev != disco ? EXDEV : ELOOP);
        return false;
    }
    // A folder of ours that we may not read or change: its owner may give itself the rights.
    // Nothing of this account runs any more, so the entry cannot be swapped meanwhile; the
    // descriptor is checked against what was seen all the same.
    if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid())
        ::fchmodat(cartella, nome.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
    const int dentro =
        ::openat(cartella, nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat aperta {};
    if (dentro < 0 || ::fstat(dentro, &aperta) != 0 || aperta.st_dev != st.st_dev ||
        aperta.st_ino != st.st_ino) {
        const int e = dentro < 0 ? errno : ESTALE;
        if (dentro >= 0)
            ::close(dentro);
        segnala(percorso, e);
        return false;
    }
    bool ok = svuota(dentro, disco, percorso, profondita + 1);
    ::close(dentro);
    if (::unlinkat(cartella, nome.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        if (ok)
            segnala(percorso, errno);
        ok = false;
    }
    return ok;
}

bool svuota(int cartella, dev_t disco, const std::string& dove, int profondita) {
    bool ok = true;
    for (const std::string& nome : nomiIn(cartella))
        ok = rimuovi(cartella, nome, disco, dove, profondita) && ok;
    return ok;
}

// A folder to walk: opened without following a link, and its file system.
int apri(const char* cartella, struct stat& st) {
    const int fd = ::open(cartella, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A deep tree holds a descriptor per level: as many as this process may have.
void piuDescrittori() {
    rlimit limite{};
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
        limite.rlim_cur = limite.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limite);
    }
}

// Removes the objects of one /proc/sysvipc table whose owner or creator is `utente`.
bool rimuoviTabella(const char* tabella, const char* colonnaId, int (*togli)(int), uid_t utente) {
    std::ifstream f(std::string("/proc/sysvipc/") + tabella);
    std::string riga;
    if (!std::getline(f, riga))
        return true; // no System V IPC in this kernel
    std::vector<std::string> intestazione;
    {
        std::istringstream campi(riga);
        for (std::string c; campi >> c;)
            intestazione.push_back(c);
    }
    auto colonna = [&](const char* nome) {
        for (std::size_t i = 0; i < intestazione.size(); ++i)
            if (intestazione[i] == nome)
                return static_cast<long>(i);
        return -1L;
    };
    const long id = colonna(colonnaId);
    const long uid = colonna("uid");
    const long cuid = colonna("cuid");
    if (id < 0 || uid < 0 || cuid < 0) {
        segnala(std::string("IPC ") + tabella, EINVAL);
        return false;
    }
    bool ok = true;
    while (std::getline(f, riga)) {
        std::istringstream campi(riga);
        std::vector<std::string> valori;
        for (std::string v; campi >> v;)
            valori.push_back(v);
        if (valori.size() != intestazione.size())
            continue;
        if (std::to_string(utente) != valori[static_cast<std::size_t>(uid)] &&
            std::to_string(utente) != valori[static_cast<std::size_t>(cuid)])
            continue;
        const int oggetto = static_cast<int>(
            std::strtol(valori[static_cast<std::size_t>(id)].c_str(), nullptr, 10));
        if (togli(oggetto) != 0 && errno != EINVAL && errno != EIDRM) {
            segnala(std::string("IPC ") + tabella + " " + valori[static_cast<std::size_t>(id)],
                    errno);
            ok = false;
        }
    }
    return ok;
}

int togliShm(int id) {
    return ::shmctl(id, IPC_RMID, nullptr);
}
int togliSem(int id) {
    return ::semctl(id, 0, IPC_RMID);
}
int togliMsg(int id) {
    return ::msgctl(id, IPC_RMID, nullptr);
}

} // namespace

bool terminaProcessi(uid_t utente) {
    const auto limite = std::chrono::steady_clock::now() + attesaMassima;
    for (;;) {
        // Again at every look: a process may have started another meanwhile.
        ::kill(-1, SIGKILL); // every process of this user but this one
        if (!restaQualcuno(utente))
            return true;
        if (std::chrono::steady_clock::now() >= limite) {
            std::fprintf(stderr, "zentorival-esegui: processi dell'account dei clienti rimasti\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool svuotaCasa(const std::string& casa, uid_t utente) {
    piuDescrittori();
    struct stat st {};
    const int fd = apri(casa.c_str(), st);
    if (fd < 0 || st.st_uid != utente) {
        segnala(casa, fd < 0 ? errno : EPERM);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::fchmod(fd, S_IRWXU);
    const bool ok = svuota(fd, st.st_dev, casa, 0);
    ::close(fd);
    return ok;
}

bool rimuoviDi(const char* cartella, uid_t utente) {
    piuDescrittori();
    struct stat st {};
    const int fd = apri(cartella, st);
    if (fd < 0)
        return errno == ENOENT;
    bool ok = true;
    for (const std::string& nome : nomiIn(fd)) {
        struct stat voce {};
        if (::fstatat(fd, nome.c_str(), &voce, AT_SYMLINK_NOFOLLOW) == 0 && voce.st_uid == utente)
            ok = rimuovi(fd, nome, st.st_dev, cartella, 0) && ok;
    }
    ::close(fd);
    return ok;
}

bool rimuoviIpc(uid_t utente) {
    const bool shm = rimuoviTabella("shm", "shmid", togliShm, utente);
    const bool sem = rimuoviTabella("sem", "semid", togliSem, utente);
    const bool msg = rimuoviTabella("msg", "msqid", togliMsg, utente);
    return shm && sem && msg;
}

} // namespace pulizia
