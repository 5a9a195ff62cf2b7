#pragma once

#include "platform/processes/IProcessi.h"

#include <sys/types.h>

namespace zt {

// Programs started with QProcess::startDetached (no shell); processes found in /proc and ended
// with SIGTERM, then SIGKILL after a grace period for those still there. The second signal is
// sent from the event loop, so the window never waits; a process id that was reused in the
// meantime (another start time) is left alone.
//
// With `avvioClienti` (a kiosk installation's zentorival-esegui) programs start through that
// helper under the customers' account, and ending a program also ends every process of that
// account: the client may not signal them itself, and what the customer started from a
// program ends with it.
class ProcessiLinux final : public IProcessi {
public:
    explicit ProcessiLinux(int grazia_ms = 3000, QString avvioClienti = {})
        : m_graziaMs(grazia_ms), m_avvioClienti(std::move(avvioClienti)) {}

    bool avvia(const QString& percorso) override;
    std::optional<bool> termina(const QString& nome) override;

    struct Processo {
        pid_t pid = 0;
        quint64 avvio = 0; // start time in clock ticks since boot
    };
    // This user's processes (not this one) whose name matches as `termina` says.
    static std::vector<Processo> trova(const QString& nome);

private:
    int m_graziaMs;
    QString m_avvioClienti;
};

} // namespace zt
