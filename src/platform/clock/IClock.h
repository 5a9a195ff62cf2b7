#pragma once

#include <QDateTime>

namespace zt {

// Time source of the program: wall-clock date-time and a monotonic millisecond tick.
// Injected everywhere so tests can drive the 900 ms clock, the 30 s debit and the idle limit.
class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime adesso() const = 0; // local date-time
    virtual qint64 tickMs() const = 0;    // monotonic milliseconds
};

class SystemClock final : public IClock {
public:
    QDateTime adesso() const override;
    qint64 tickMs() const override;
};

} // namespace zt
