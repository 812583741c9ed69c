#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Watches the main thread's event loop from inside: a timer that should fire every few milliseconds,
// and the longest it went without firing. A decode or an encode on the main thread shows as a gap of
// seconds; a machine busy with other work shows as gaps far shorter than the bounds tests hold.
namespace tessarine::testing {

class MainThreadWatch {
public:
    MainThreadWatch()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    // The longest gap so far, in milliseconds, the one still open included.
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace tessarine::testing
