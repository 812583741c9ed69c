#pragma once

#include "platform/clock/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace tessarine::testing {

// Delays measured on a fake clock: code under test schedules through scheduler(), and nothing runs
// until the test moves the clock with advance(). No real time passes, so a 60 s wait costs nothing.
class FakeTimerQueue {
public:
    explicit FakeTimerQueue(platform::FakeClock& clock) : m_clock(clock) {}

    platform::DelayScheduler scheduler();

    // Every delay asked for so far, in order.
    QList<std::chrono::milliseconds> requestedDelays() const { return m_requested; }
    int pendingCount() const;

    // Moves the clock on by `step` and runs, in order of their due time and each with the clock at that
    // time, the actions that come due, also those that earlier actions asked for (an action whose
    // context is gone is dropped).
    void advance(std::chrono::milliseconds step);

private:
    struct Entry {
        qint64 dueMs = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> action;
    };

    platform::FakeClock& m_clock;
    QList<Entry> m_entries;
    QList<std::chrono::milliseconds> m_requested;
};

} // namespace tessarine::testing
