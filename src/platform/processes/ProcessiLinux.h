#pragma once

#include "platform/processes/IProcessi.h"

#include <sys/types.h>

namespace zt {

// Each program starts in a session of its own, without a shell, so that it and everything it
// starts (an interpreter's children too) can be found again at logout by session id, whatever
// names they run under. Ending sends SIGTERM to every process of this account in the session,
// then, after a grace period, SIGKILL to whatever is still there, including processes started
// meanwhile. The second signal is sent from the event loop, so the window never waits.
//
// With `avvioClienti` (a kiosk installation's zentorival-esegui) a program starts through that
// helper, which becomes it under the customers' account; ending a program then also calls the
// helper without arguments, which ends every process of that account, since the client may not
// signal them itself. `ripulisci` calls it at every logout, whether programs were started or
// not: it also removes every file that account left (a page's download, a program's cache).
class ProcessiLinux final : public IProcessi {
public:
    explicit ProcessiLinux(int grazia_ms = 3000, QString avvioClienti = {})
        : m_graziaMs(grazia_ms), m_avvioClienti(std::move(avvioClienti)) {}

    bool avvia(const QString& percorso) override;
    std::optional<bool> termina(const QString& nome) override;
    std::optional<bool> ripulisci() override;

    // Processes of this account (never this one) in the session `sessione`, zombies excluded.
    static std::vector<pid_t> membri(pid_t sessione);

private:
    struct Avviato {
        QString nome;       // file name of the started path
        pid_t sessione = 0; // the session (and process group) the program runs in
    };
    int m_graziaMs;
    QString m_avvioClienti;
    std::vector<Avviato> m_avviati;
};

} // namespace zt
