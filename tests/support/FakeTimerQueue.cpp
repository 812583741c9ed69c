#include "support/FakeTimerQueue.h"

#include <algorithm>

namespace tessarine::testing {

platform::DelayScheduler FakeTimerQueue::scheduler()
{
    return [this](std::chrono::milliseconds delay, QObject* context, std::function<void()> action) {
        m_requested.append(delay);
        m_entries.append(Entry{m_clock.monotonicMs() + delay.count(), context, context != nullptr, std::move(action)});
    };
}

int FakeTimerQueue::pendingCount() const
{
    return static_cast<int>(
        std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry& e) { return !e.hasContext || e.context; }));
}

void FakeTimerQueue::advance(std::chrono::milliseconds step)
{
    const qint64 target = m_clock.monotonicMs() + step.count();
    for (;;) {
        // Earliest due first (equal times in the order asked for), each with the clock at its due time,
        // so a wait an action asks for runs too when it falls due before the target.
        auto due = std::min_element(m_entries.begin(), m_entries.end(),
                                    [](const Entry& a, const Entry& b) { return a.dueMs < b.dueMs; });
        if (due == m_entries.end() || due->dueMs > target)
            break;
        Entry entry = std::move(*due);
        m_entries.erase(due);
        if (entry.dueMs > m_clock.monotonicMs())
            m_clock.advanceMs(entry.dueMs - m_clock.monotonicMs());
        if (entry.hasContext && !entry.context)
            continue;
        entry.action();
    }
    m_clock.advanceMs(target - m_clock.monotonicMs());
}

} // namespace tessarine::testing
