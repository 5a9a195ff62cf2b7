/*
 * Holds wall time and a millisecond tick as separate values, which the advancing methods move by
 * the same amount.
 */
#pragma once

#include "platform/clock/IClock.h"

namespace zt {

// A clock that only moves when a test moves it.
class FakeClock final : public IClock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)))
        : m_now(std::move(start)) {}
    QDateTime adesso() const override { return m_now; }
    qint64 tickMs() const override { return m_tick; }

    void avanzaMs(qint64 ms) {
        m_now = m_now.addMSecs(ms);
        m_tick += ms;
    }
    void avanzaSecondi(qint64 s) { avanzaMs(s * 1000); }
    // Changes wall time alone; the tick stays put, so intervals measured on it ignore the jump.
    void imposta(const QDateTime& t) { m_now = t; }

private:
    QDateTime m_now;
    qint64 m_tick = 1'000'000;
};

} // namespace zt
