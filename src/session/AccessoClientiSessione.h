#pragma once

#include "core/Parti.h"
#include "platform/display/IAccessoDisplay.h"

namespace zt {

// Each customer session reaches the display with an authorisation of its own: at every logout
// the one in force is revoked, which closes whatever of the customer's programs still holds a
// connection with it, and a new one is made for the next session; the logout is then passed
// on. The first is made by `apri` when the client starts; the last is revoked by the
// authorisation's owner when the client ends, after the browser is closed.
class AccessoClientiSessione final : public INotifiche {
public:
    AccessoClientiSessione(INotifiche& avanti, IAccessoDisplay& accesso)
        : m_avanti(avanti), m_accesso(accesso) {}
    AccessoClientiSessione(const AccessoClientiSessione&) = delete;
    AccessoClientiSessione& operator=(const AccessoClientiSessione&) = delete;

    // False when the display refused it: customer programs then cannot show a window.
    bool apri() { return m_accesso.rinnova(); }
    void NotificaConnessione(bool connesso) override;

private:
    INotifiche& m_avanti;
    IAccessoDisplay& m_accesso;
};

} // namespace zt
