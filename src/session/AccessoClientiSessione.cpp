/*
 * Renews display access before forwarding a logout; a failed renewal is only logged and the notice
 * still goes on.
 */
#include "session/AccessoClientiSessione.h"

#include <cstdio>

namespace zt {

void AccessoClientiSessione::NotificaConnessione(bool connesso) {
    if (!connesso && !m_accesso.rinnova())
        std::fprintf(stderr, "Accesso al display per i programmi dei clienti non rinnovato\n");
    m_avanti.NotificaConnessione(connesso);
}

} // namespace zt
