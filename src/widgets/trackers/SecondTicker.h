#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace tessarine::widgets::trackers {

// The one-second beat of the folder's timers. One QTimer runs while at least one of its runners is
// started, so the focus timer and the countdown running together wake the program once a second,
// not twice. A runner started while the beat already runs joins it: its first second ends on the
// next beat.
class SecondTicker final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    explicit SecondTicker(QObject* parent = nullptr);
    ~SecondTicker() override;

    // One timer's place on the beat. Calls `onTick` on each beat while started; stops for good
    // when destroyed (or when `owner` is). Without a shared beat it keeps a private one.
    class Runner {
    public:
        Runner(SecondTicker* shared, QObject* owner, std::function<void()> onTick);
        ~Runner();
        Runner(const Runner&) = delete;
        Runner& operator=(const Runner&) = delete;

        void start();
        void stop();
        bool isActive() const { return m_active; }

    private:
        friend class SecondTicker;
        std::unique_ptr<SecondTicker> m_own;
        QPointer<SecondTicker> m_ticker;
        QPointer<QObject> m_owner;
        std::function<void()> m_onTick;
        bool m_active = false;
    };

    // Whether the beat runs (some runner is started).
    bool isBeating() const { return m_timer.isActive(); }
    int runnerCount() const { return int(m_runners.size()); }

private:
    void beat();
    void attach(Runner* runner);
    void detach(Runner* runner);
    void runnerChanged();

    QTimer m_timer;
    QList<Runner*> m_runners;
};

} // namespace tessarine::widgets::trackers
