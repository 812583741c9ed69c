#pragma once

#include <QDateTime>

namespace tessarine::platform {

// The notion of "now". Day boundaries use the local time zone.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds, for durations.
    virtual qint64 monotonicMs() const = 0;

    static Clock& system();
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
};

// A clock that moves only when told.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    void set(const QDateTime& now) { m_now = now; }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonicMs += ms;
    }
    void advanceSeconds(double s) { advanceMs(static_cast<qint64>(s * 1000.0)); }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 0;
};

} // namespace tessarine::platform
