/*
 * Runs delayed and repeating tasks either on Qt timers or from a list that moves only in
 * advanceMs. For the list, both run methods turn a delay into an absolute due time, and advanceMs
 * keeps running the earliest entry until none is due by its target. A fake clock, when given, is
 * moved by the same steps.
 */
#include "platform/clock/Scheduler.h"

#include "platform/clock/Clock.h"

#include <QTimer>

#include <algorithm>

namespace tessarine::platform {

Scheduler& Scheduler::main()
{
    static TimerScheduler scheduler;
    return scheduler;
}

void TimerScheduler::runAfter(int delayMs, QObject* context, std::function<void()> task)
{
    QTimer::singleShot(std::max(delayMs, 0), context, std::move(task));
}

void TimerScheduler::runEvery(int intervalMs, QObject* context, std::function<void()> task)
{
    auto* timer = new QTimer(context);
    timer->setInterval(std::max(intervalMs, 1));
    QObject::connect(timer, &QTimer::timeout, context, std::move(task));
    timer->start();
}

void ManualScheduler::runAfter(int delayMs, QObject* context, std::function<void()> task)
{
    add(m_nowMs + std::max(delayMs, 0), 0, context, std::move(task));
}

void ManualScheduler::runEvery(int intervalMs, QObject* context, std::function<void()> task)
{
    // At least 1, because an interval of 0 marks an entry as run-once.
    const int interval = std::max(intervalMs, 1);
    add(m_nowMs + interval, interval, context, std::move(task));
}

void ManualScheduler::add(qint64 dueMs, int intervalMs, QObject* context, std::function<void()> task)
{
    m_entries.push_back(Entry{dueMs, m_nextOrder++, intervalMs, QPointer<QObject>(context), std::move(task)});
}

void ManualScheduler::advanceMs(qint64 ms)
{
    const qint64 target = m_nowMs + std::max<qint64>(ms, 0);
    for (;;) {
        // Repeated each round, since the task just run may have destroyed another entry's context.
        std::erase_if(m_entries, [](const Entry& e) { return e.context.isNull(); });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
        });
        if (next == m_entries.end() || next->dueMs > target)
            break;
        // Moved out and erased first: the task may schedule more work, which can reallocate the
        // vector.
        Entry entry = std::move(*next);
        m_entries.erase(next);
        if (m_clock)
            m_clock->advanceMs(entry.dueMs - m_nowMs);
        m_nowMs = entry.dueMs;
        // Counted from the due time, not the target: interval 10 advanced by 35 from 0 runs at 10,
        // 20 and 30, leaving 40 queued.
        if (entry.intervalMs > 0)
            add(entry.dueMs + entry.intervalMs, entry.intervalMs, entry.context, entry.task);
        entry.task();
    }
    if (m_clock)
        m_clock->advanceMs(target - m_nowMs);
    m_nowMs = target;
}

int ManualScheduler::pendingCount() const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const Entry& e) { return !e.context.isNull(); }));
}

} // namespace tessarine::platform
