#pragma once

#include <QString>

namespace zt {

// Switching this computer off or restarting it, through the system's own means.
class IAlimentazione {
public:
    virtual ~IAlimentazione() = default;
    // Empty when the system took the request; otherwise why not, in Italian.
    virtual QString spegni() = 0;
    virtual QString riavvia() = 0;
};

} // namespace zt
