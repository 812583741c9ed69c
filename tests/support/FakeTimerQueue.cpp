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
    return static_cast<int>(std::count_if(m_entries.cbegin(), m_entries.cend(),
                                          [](const Entry& e) { return !e.hasContext || e.context; }));
}

void FakeTimerQueue::advance(std::chrono::milliseconds step)
{
    m_clock.advanceMs(step.count());
    const qint64 now = m_clock.monotonicMs();
    for (;;) {
        // Earliest due first; an action may schedule more, which run too when they are already due.
        auto due = std::min_element(m_entries.begin(), m_entries.end(),
                                    [](const Entry& a, const Entry& b) { return a.dueMs < b.dueMs; });
        if (due == m_entries.end() || due->dueMs > now)
            return;
        Entry entry = std::move(*due);
        m_entries.erase(due);
        if (entry.hasContext && !entry.context)
            continue;
        entry.action();
    }
}

} // namespace tessarine::testing
