#include "platform/clock/Clock.h"

#include <QElapsedTimer>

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
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

} // namespace tessarine::platform
