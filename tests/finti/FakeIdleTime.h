#pragma once

#include "platform/idle/IIdleTime.h"

#include <optional>

namespace zt {

// An idle time the test sets, or none.
class FakeIdleTime final : public IIdleTime {
public:
    bool presente = true;
    std::optional<unsigned> secondi = 0u;
    bool disponibile() const override { return presente; }
    std::optional<unsigned> SecondiInattivita() const override { return secondi; }
};

} // namespace zt
