#pragma once

#include "platform/notifications/NotificationCenter.h"
#include "widgets/trackers/SecondTicker.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

namespace tessarine::platform {
class AlertPresenter;
class ShownAlert;
class AppActivator;
class SoundPlayer;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::trackers {

// The countdown timer: one countdown, a tick a second, then the alarm (the program comes to the front,
// a sound repeats if enabled, and an alert waits for "Stop"). The alarm stops at the alert's "Stop" or
// from the widget (its Stop or Reset), whichever comes first, even when the alert never showed (a
// notification service that left, or one that holds notifications back). A countdown that is not
// running takes the default length again when the timer widget joins the strip.
class TimerManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 secondsRemaining READ secondsRemaining NOTIFY secondsRemainingChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(qint64 targetSeconds READ targetSeconds NOTIFY targetSecondsChanged)
    Q_PROPERTY(bool timerWasVisible READ timerWasVisible NOTIFY timerWasVisibleChanged)
    Q_PROPERTY(bool isAlarmActive READ isAlarmActive NOTIFY isAlarmActiveChanged)

public:
    static inline const QString kTargetSecondsKey = QStringLiteral("tessarine_timer_target_seconds");
    static inline const QString kAlarmSound = QStringLiteral("alarm-clock-elapsed");
    static constexpr int kTickIntervalMs = SecondTicker::kIntervalMs;
    static constexpr int kAlarmRepeatMs = 1200;
    // The minutes the popover and the full view offer, in order.
    static inline const QList<qint64> timerPresetMinutes = {1, 5, 10, 15, 20, 25, 30, 45, 60};

    struct Services {
        platform::UserDefaults& defaults;
        settings::WidgetSettingsStore& store;
        settings::FocusGroupManager& focusGroups;
        platform::NotificationCenter& notifications;
        platform::SoundPlayer& sounds;
        platform::AlertPresenter& alerts;
        platform::AppActivator& activator;
        // The beat shared with the folder's other timer; a private one when absent.
        SecondTicker* ticker = nullptr;
    };

    // Takes the default length and starts following what the strip shows.
    explicit TimerManager(Services services, QObject* parent = nullptr);
    ~TimerManager() override;

    // The program's countdown, created on first use and kept for the life of the process.
    static TimerManager& shared();

    qint64 secondsRemaining() const { return m_secondsRemaining; }
    bool isRunning() const { return m_isRunning; }
    qint64 targetSeconds() const { return m_targetSeconds; }
    // Whether the strip showed the "timer" widget at the last check.
    bool timerWasVisible() const { return m_timerWasVisible; }
    // From the alarm until "Stop".
    bool isAlarmActive() const { return m_alarmActive; }

    // Starts or restarts the tick while time is left; does nothing at 0.
    // Starting stops an alarm that still rings.
    void start();
    void pause();
    // Stops the alarm, pauses and loads the countdown's length.
    void reset();
    // Sets the length: minutes below 1 count as 1, and so many that the seconds would not fit in 64 bits
    // are held at the largest that do. A running countdown keeps its remainder.
    void setDuration(qint64 minutes);
    // While stopped: the length becomes the default ("timer.defaultMinutes"). Does nothing while running.
    void applyDefaultDuration();

    // "%02d:%02d" (the full view): 7200 s reads 120:00.
    QString formattedTime() const;
    // "%d:%02d" below an hour, "%d:%02d:%02d" from an hour on (the strip item).
    QString menuBarTimeString() const;

    // One firing of the tick timer; when it finds no time left it pauses and raises the alarm on the
    // next turn of the event loop.
    void tick();
    // The strip's widgets changed: a countdown that is not running takes the default length when the
    // timer widget has just joined the strip.
    void handleWidgetSettingsChange();
    // The alarm: sound and alert; returns while the alert waits.
    void handleTimerCompletion();
    // "Stop": silences the sound and takes the alert away. Does nothing without an alarm.
    void stopAlarm();
    // One firing of the alarm's repeat timer: asks for the sound again (nothing happens while it plays).
    void repeatAlarmSound();
    bool isAlarmRepeating() const { return m_alarmRepeat.isActive(); }
    bool isTickTimerActive() const { return m_tick.isActive(); }

signals:
    void secondsRemainingChanged();
    void isRunningChanged();
    void targetSecondsChanged();
    void timerWasVisibleChanged();
    void isAlarmActiveChanged();

private:
    bool timerIsOnStrip() const;
    void setSecondsRemaining(qint64 value);
    void setIsRunning(bool value);
    void setTargetSeconds(qint64 value);
    void setTimerWasVisible(bool value);
    void setAlarmActive(bool value);

    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_store;
    settings::FocusGroupManager& m_focusGroups;
    platform::SoundPlayer& m_sounds;
    platform::AlertPresenter& m_alerts;
    platform::AppActivator& m_activator;

    qint64 m_secondsRemaining = 0;
    bool m_isRunning = false;
    qint64 m_targetSeconds = 300;
    SecondTicker::Runner m_tick;
    bool m_timerWasVisible = false;
    QTimer m_alarmRepeat;
    bool m_alarmActive = false;
    bool m_alarmSounding = false;
    std::unique_ptr<platform::ShownAlert> m_alarmAlert;
    platform::ObserverToken m_settingsObserver;
};

} // namespace tessarine::widgets::trackers
