/*
 * Implements SystemClock with Qt; ticks count from the first tickMs call and are shared by all
 * instances.
 */
#include "platform/clock/IClock.h"

#include <QElapsedTimer>

namespace zt {

QDateTime SystemClock::adesso() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::tickMs() const {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace zt
