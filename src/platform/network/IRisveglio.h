#pragma once

#include <QString>

namespace zt {

// Waking a computer over the network (Wake-on-LAN).
class IRisveglio {
public:
    virtual ~IRisveglio() = default;
    // Sends the wake-up for the card "AA:BB:CC:DD:EE:FF" (":" or "-" between the bytes). Empty
    // when sent; otherwise why not, in Italian.
    virtual QString sveglia(const QString& mac) = 0;
};

} // namespace zt
