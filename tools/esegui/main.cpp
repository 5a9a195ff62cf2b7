// zentorival-esegui: runs a customer's program under the customers' account, or ends every
// program of that account.
//
// Installed set-user-ID to the customers' account (never to root) and executable only by the
// kiosk account's group. The client starts customer programs through it, so they cannot signal
// or trace the client or its supervisor, which run under the kiosk account: the kernel lets a
// process signal only processes of its own user, and trace only those of its own user and group.
//
//   zentorival-esegui PROGRAMMA [ARGOMENTI...]   runs PROGRAMMA (a path; no shell, no search)
//   zentorival-esegui                            ends every process of the customers' account
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

int errore(const char* cosa) {
    std::fprintf(stderr, "zentorival-esegui: %s: %s\n", cosa, std::strerror(errno));
    return 126;
}

} // namespace

int main(int argc, char* argv[]) {
    const uid_t chiamante = ::getuid();
    const uid_t clienti = ::geteuid();
    const gid_t gruppo = ::getegid();
    // Every id becomes the customers' one, so the program keeps no way back to the caller's.
    if (::setresgid(gruppo, gruppo, gruppo) != 0 || ::setresuid(clienti, clienti, clienti) != 0)
        return errore("cambio di utente non riuscito");
    // Nothing the client had open reaches the customer's program.
    ::close_range(3, ~0U, 0);

    if (argc < 2) {
        // Only a real change of account makes "every process of this user" the customers'
        // programs; otherwise it would be the caller's own (the client, the supervisor).
        if (clienti == chiamante || clienti == 0) {
            std::fprintf(stderr, "zentorival-esegui: non installato per l'account dei clienti\n");
            return 2;
        }
        ::kill(-1, SIGKILL); // every process of this user but this one
        return 0;
    }
    if (const passwd* pw = ::getpwuid(clienti)) {
        ::setenv("HOME", pw->pw_dir, 1);
        ::setenv("USER", pw->pw_name, 1);
        ::setenv("LOGNAME", pw->pw_name, 1);
    }
    ::execv(argv[1], argv + 1);
    return errore(argv[1]);
}
