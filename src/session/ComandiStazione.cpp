#include "session/ComandiStazione.h"

#include "platform/messages/IMessaggi.h"
#include "platform/power/IAlimentazione.h"
#include "session/StatoServizio.h"

namespace zt {

ComandiStazione::ComandiStazione(Servizi servizi) : m_s(std::move(servizi)) {
    if (m_s.mostraServizio)
        m_s.mostraServizio(m_s.servizio.fuori());
}

void ComandiStazione::mostraAvviso(const QString& testo, int secondi) {
    m_s.messaggi.avviso(QString::fromUtf8(titoloAvviso), testo, secondi);
}

void ComandiStazione::impostaFuoriServizio(bool fuori) {
    // A state that could not be written still holds until the client ends.
    m_s.servizio.imposta(fuori);
    if (m_s.mostraServizio)
        m_s.mostraServizio(fuori);
}

bool ComandiStazione::fuoriServizio() const {
    return m_s.servizio.fuori();
}

void ComandiStazione::spegni(bool riavvio) {
    // The customer pays up to this moment and the archive's row is closed before the system
    // goes down.
    if (m_s.chiudiSessione)
        m_s.chiudiSessione();
    const QString errore = riavvio ? m_s.alimentazione.riavvia() : m_s.alimentazione.spegni();
    if (!errore.isEmpty())
        m_s.messaggi.avviso(QString::fromUtf8(titoloAvviso), errore, 30);
}

} // namespace zt
