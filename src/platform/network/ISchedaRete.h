#pragma once

#include <QString>

namespace zt {

// The network card of this computer, for the station's Wake-on-LAN.
class ISchedaRete {
public:
    virtual ~ISchedaRete() = default;
    // The hardware address ("AA:BB:CC:DD:EE:FF") of the card that carries `indirizzoLocale`; for
    // a loopback address the first card that is up and has one. Empty when none is found.
    virtual QString indirizzoFisico(const QString& indirizzoLocale) const = 0;
};

} // namespace zt
