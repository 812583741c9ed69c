#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace tessarine::platform {

class FakeClock;

// Work a model runs later on the main thread: delayed steps and polls. The program runs them on Qt
// timers; tests step a ManualScheduler instead of waiting.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Runs `task` once, `delayMs` from now. Dropped when `context` is destroyed first.
    virtual void runAfter(int delayMs, QObject* context, std::function<void()> task) = 0;
    // Runs `task` every `intervalMs` until `context` is destroyed.
    virtual void runEvery(int intervalMs, QObject* context, std::function<void()> task) = 0;

    // Qt timers on the main thread.
    static Scheduler& main();
};

class TimerScheduler final : public Scheduler {
public:
    void runAfter(int delayMs, QObject* context, std::function<void()> task) override;
    void runEvery(int intervalMs, QObject* context, std::function<void()> task) override;
};

// Time moves only when a test advances it; due tasks then run in the order of their due times (and of
// scheduling among equal times), each seeing the time it was due at.
class ManualScheduler final : public Scheduler {
public:
    // When a clock is given it moves along with the scheduler.
    explicit ManualScheduler(FakeClock* clock = nullptr) : m_clock(clock) {}

    void runAfter(int delayMs, QObject* context, std::function<void()> task) override;
    void runEvery(int intervalMs, QObject* context, std::function<void()> task) override;

    // Moves time forward by `ms`, running every task that falls due on the way.
    void advanceMs(qint64 ms);
    // Runs what is due now (tasks scheduled with a delay of 0).
    void runDue() { advanceMs(0); }
    qint64 elapsedMs() const { return m_nowMs; }
    // Tasks still waiting whose context is alive.
    int pendingCount() const;

private:
    struct Entry {
        qint64 dueMs;
        quint64 order;
        int intervalMs; // 0 = once
        QPointer<QObject> context;
        std::function<void()> task;
    };
    void add(qint64 dueMs, int intervalMs, QObject* context, std::function<void()> task);

    FakeClock* m_clock;
    std::vector<Entry> m_entries;
    qint64 m_nowMs = 0;
    quint64 m_nextOrder = 0;
};

} // namespace tessarine::platform
