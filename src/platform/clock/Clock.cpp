/*
 * Reads wall-clock and elapsed time from Qt and runs delayed actions on a precise single-shot
 * timer.
 */
#include "platform/clock/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace tessarine::platform {

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
    // Started by the first call, which therefore returns about 0; only the difference between two
    // readings is meaningful.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void scheduleOnTimer(std::chrono::milliseconds delay, QObject* context, std::function<void()> action)
{
    QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(action));
}

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start))
{
}

} // namespace tessarine::platform
