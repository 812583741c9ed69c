#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

class QObject;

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

// Runs `action` once, `delay` from now on the main thread, unless `context` is destroyed first. Services
// that wait (a rate-limit pause) take one of these, so a test can hand in a fake clock's queue.
using DelayScheduler =
    std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> action)>;

// The default: a precise single-shot timer, so a wait the server asked for never ends early.
void scheduleOnTimer(std::chrono::milliseconds delay, QObject* context, std::function<void()> action);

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
