/*
 * Runs the archive clean-up when the clock shows a day on which it has not yet run. The last day
 * done is kept only in memory, so a new object runs it again on its first call if the settings ask
 * for it.
 */
#include "gestore/archivio/PuliziaGiornaliera.h"

#include "archive/Archivio.h"
#include "archive/Registro.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/RegistroOperazioni.h"
#include "platform/clock/IClock.h"

namespace zt::gestore {

PuliziaGiornaliera::PuliziaGiornaliera(Archivio& archivio, const IClock& clock,
                                       std::function<int()> giorni, RegistroOperazioni& registro)
    : m_archivio(archivio), m_clock(clock), m_giorni(std::move(giorni)), m_registro(registro) {}

std::optional<EsitoPulizia> PuliziaGiornaliera::seNecessaria() {
    // One reading of the clock serves the day check, the retention limit and the day recorded, so
    // midnight passing during the run cannot mix two dates.
    const QDateTime adesso = m_clock.adesso();
    if (m_ultima == adesso.date())
        return std::nullopt;
    // Not marked done: days set later the same day still clean up today.
    const int giorni = m_giorni();
    if (giorni <= 0)
        return std::nullopt;
    EsitoPulizia esito;
    {
        Operazione op(m_archivio);
        try {
            esito = pulisciArchivio(op.db(), limiteConservazione(adesso, giorni));
        } catch (const ErroreArchivio&) {
            op.guasta();
            throw;
        }
    }
    // Reached only when the clean-up did not throw. The inner block has closed its Operazione by
    // now, before scrivi() opens another.
    m_ultima = adesso.date();
    if (esito.sessioni > 0)
        m_registro.scrivi(azione::pulizia,
                          QStringLiteral("%1 sessioni rese anonime (oltre %2 giorni)")
                              .arg(esito.sessioni)
                              .arg(giorni));
    return esito;
}

} // namespace zt::gestore
