#pragma once

#include "archive/Conservazione.h"

#include <QDate>
#include <functional>
#include <optional>

namespace zt {
class Archivio;
class IClock;
} // namespace zt

namespace zt::gestore {

class RegistroOperazioni;

// The desk's daily clean-up of the archive (Conservazione.h): at most once a calendar day of the
// desk's clock, with the days of the shared settings read at that moment; a run that made rows
// anonymous leaves one row in the operations' trail.
class PuliziaGiornaliera {
public:
    PuliziaGiornaliera(Archivio& archivio, const IClock& clock, std::function<int()> giorni,
                       RegistroOperazioni& registro);

    // Cleans up unless done today already or the settings keep everything; the result of a run
    // made. Throws ErroreArchivio (the next call tries again).
    std::optional<EsitoPulizia> seNecessaria();

private:
    Archivio& m_archivio;
    const IClock& m_clock;
    std::function<int()> m_giorni;
    RegistroOperazioni& m_registro;
    QDate m_ultima;
};

} // namespace zt::gestore
