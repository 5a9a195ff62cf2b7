#pragma once

#include <optional>

namespace zt {

// Time since the last keyboard or mouse input on the workstation's desktop.
class IIdleTime {
public:
    virtual ~IIdleTime() = default;
    // True when the idle time can be measured on this display.
    virtual bool disponibile() const = 0;
    // Whole seconds since the last input; nothing when it could not be measured.
    virtual std::optional<unsigned> SecondiInattivita() const = 0;
};

} // namespace zt
