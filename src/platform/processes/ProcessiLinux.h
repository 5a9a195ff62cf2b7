#pragma once

#include "platform/processes/IProcessi.h"

#include <sys/types.h>

namespace zt {

// Each program starts in a session of its own, without a shell, so that it and everything it
// starts (an interpreter's children too) can be found again at logout by session id, whatever
// names they run under. Ending sends SIGTERM to every process of this account in the session,
// then, after a grace period, SIGKILL to whatever is still there, including processes started
// meanwhile. The second signal is sent from the event loop, so the window never waits.
class ProcessiLinux final : public IProcessi {
public:
    explicit ProcessiLinux(int grazia_ms = 3000) : m_graziaMs(grazia_ms) {}

    bool avvia(const QString& percorso) override;
    std::optional<bool> termina(const QString& nome) override;

    // Processes of this account (never this one) in the session `sessione`, zombies excluded.
    static std::vector<pid_t> membri(pid_t sessione);

private:
    struct Avviato {
        QString nome;       // file name of the started path
        pid_t sessione = 0; // the session (and process group) the program runs in
    };
    int m_graziaMs;
    std::vector<Avviato> m_avviati;
};

} // namespace zt
