#pragma once

#include <QProcess>
#include <csignal>
#include <optional>
#include <sys/types.h>

namespace zt::test {

// An account a child process runs as (root's tests hand daemons to an unprivileged one).
struct AccountFiglio {
    uid_t uid = 0;
    gid_t gid = 0;
};
// The account `nome` (std::runtime_error when it does not exist).
AccountFiglio accountDiSistema(const char* nome);

// Ties the process `p` is about to start to this test program: the kernel sends it `segnale`
// when the thread that starts it ends, however it ends (a failed check, an uncaught exception,
// a crash, CTest's SIGKILL at its time limit). A program that forks a daemon away loses the
// tie, so daemons started this way must stay in the foreground. With `account` the child
// becomes that account first (the tie is set after, as a change of account clears it); with
// `tuttiIFile` its soft limit on open files is raised to the hard one.
void legaAlTest(QProcess& p, int segnale = SIGKILL, std::optional<AccountFiglio> account = {},
                bool tuttiIFile = false);

} // namespace zt::test
