#include "support/ProcessoLegato.h"

#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zt::test {

AccountFiglio accountDiSistema(const char* nome) {
    const passwd* pw = getpwnam(nome);
    if (!pw)
        throw std::runtime_error(std::string("manca l'account ") + nome);
    return {pw->pw_uid, pw->pw_gid};
}

void legaAlTest(QProcess& p, int segnale, std::optional<AccountFiglio> account, bool tuttiIFile) {
    const pid_t genitore = getpid();
    // Runs in the child between fork and exec: system calls only.
    p.setChildProcessModifier([genitore, segnale, account, tuttiIFile] {
        if (tuttiIFile) {
            rlimit limite{};
            if (getrlimit(RLIMIT_NOFILE, &limite) == 0) {
                limite.rlim_cur = limite.rlim_max;
                setrlimit(RLIMIT_NOFILE, &limite);
            }
        }
        if (account &&
            (setgroups(0, nullptr) != 0 || setgid(account->gid) != 0 || setuid(account->uid) != 0))
            _exit(127);
        prctl(PR_SET_PDEATHSIG, segnale);
        // The test may have ended before the tie was made.
        if (getppid() != genitore)
            _exit(127);
    });
}

} // namespace zt::test
