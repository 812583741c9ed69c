#pragma once

#include "widgets/trackers/CountdownPanel.h"
#include "widgets/trackers/SecondTicker.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <memory>

namespace tessarine::platform {
class AlertPresenter;
class AppActivator;
class ShownAlert;
class Clock;
class SoundPlayer;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::trackers {

// The focus timer: work phases alternating with short and long breaks, a one-second tick while
// running, the per-day cycle counts and their preferences, and what happens when a phase runs out (a
// sound, then an alert or a short countdown to the next phase, and the focus group tied to work or
// breaks). The alert waits without holding anything: a start, a reset or a phase switch from the widget
// or the palette takes it away, its question settled. One instance runs in the program; the desktop tint, the strip item, the full view, the
// dashboard and the palette read and drive it.
class PomodoroManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 timeRemaining READ timeRemaining NOTIFY timeRemainingChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isBreak READ isBreak NOTIFY isBreakChanged)
    Q_PROPERTY(bool isLongBreak READ isLongBreak NOTIFY isLongBreakChanged)
    Q_PROPERTY(qint64 cyclesCompleted READ cyclesCompleted NOTIFY cyclesCompletedChanged)
    Q_PROPERTY(qint64 cyclesCompletedToday READ cyclesCompletedToday NOTIFY cyclesCompletedTodayChanged)
    Q_PROPERTY(bool isPhaseEndAlertShown READ isPhaseEndAlertShown NOTIFY isPhaseEndAlertShownChanged)

public:
    static inline const QString kLastCycleDateKey = QStringLiteral("pomodoro.lastCycleDate");
    static inline const QString kCyclesCompletedTodayKey = QStringLiteral("pomodoro.cyclesCompletedToday");
    static inline const QString kCyclesByDateKey = QStringLiteral("pomodoro.cyclesByDate");
    // Where unreadable bytes of the per-day counts are kept before the first save replaces them.
    static inline const QString kCyclesByDateUnreadableKey = QStringLiteral("pomodoro.cyclesByDate.unreadable");
    // The theme sound played when a phase runs out.
    static inline const QString kPhaseEndSound = QStringLiteral("complete");
    static constexpr int kTickIntervalMs = SecondTicker::kIntervalMs;
    static constexpr int kDayCheckIntervalMs = 60 * 1000;

    enum class Phase { work, shortBreak, longBreak };
    enum class TimeFormat {
        padded,   // "%02d:%02d": 25:00, 04:05 (the full view)
        unpadded, // "%d:%02d": 25:00, 4:05 (the strip item)
    };

    struct Services {
        platform::UserDefaults& defaults;
        settings::WidgetSettingsStore& store;
        settings::FocusGroupManager& focusGroups;
        platform::Clock& clock;
        platform::SoundPlayer& sounds;
        platform::AlertPresenter& alerts;
        platform::AppActivator& activator;
        CountdownPanelFactory countdownPanels;
        // The beat shared with the folder's other timer; a private one when absent.
        SecondTicker* ticker = nullptr;
    };

    // Loads today's count and the per-day counts, and starts the 60 s day check.
    explicit PomodoroManager(Services services, QObject* parent = nullptr);
    ~PomodoroManager() override;

    // The program's engine, created on first use and kept for the life of the process.
    static PomodoroManager& shared();

    qint64 timeRemaining() const { return m_timeRemaining; }
    // True while the one-second tick runs.
    bool isRunning() const { return m_isRunning; }
    // True in the break and the long-break phase.
    bool isBreak() const { return m_isBreak; }
    // True only in the long-break phase.
    bool isLongBreak() const { return m_isLongBreak; }
    Phase phase() const { return !m_isBreak ? Phase::work : m_isLongBreak ? Phase::longBreak : Phase::shortBreak; }
    // Cycles counted since the program started; never stored.
    qint64 cyclesCompleted() const { return m_cyclesCompleted; }
    qint64 cyclesCompletedToday() const { return m_cyclesCompletedToday; }
    // Cycles per day key ("yyyy-MM-dd"); never pruned.
    QMap<QString, qint64> cyclesByDate() const { return m_cyclesByDate; }

    // Starts or restarts the tick while time is left; does nothing at 0 or below.
    void start();
    void pause();
    // Pauses and loads the current phase's full length.
    void reset();
    // Pause, enter that phase at its full length, and activate the phase's focus group.
    void switchToWork();
    void switchToBreak();
    void switchToLongBreak();
    // A stopped timer takes the current phase's length (after a length setting changed).
    void syncDurationIfIdle();

    // The same as start() and pause().
    void setRunning(bool running);
    // Sets the phase flags alone, keeping the time left and the focus group.
    void setPhase(Phase phase);

    QString formattedTime(TimeFormat format) const;
    // Time left over the phase's length, 1 at the start and 0 when it is up; 0 for a length below 1 s.
    double remainingFraction() const;
    qint64 cyclesForDay(const QString& dayKey) const;
    // Counts one cycle for today and stores it.
    void recordCompletedCycle();

    // Phase lengths in seconds from the settings at each call; minutes x 60 held at the 64-bit limits.
    qint64 workDuration() const;
    qint64 breakDuration() const;
    qint64 longBreakDuration() const;
    qint64 currentPhaseDuration() const;
    // "pomodoro.longBreakAfterCycles", at least 1.
    qint64 cyclesPerLongBreak() const;

    // One firing of the tick timer: counts down, and ends the phase when it finds no time left.
    void tick();
    // One firing of the day check: at the first check of a new day, archives the last day's count.
    void checkDayRollover();

    // The phase end and its choices.
    void completePomodoroPhase();
    bool shouldAutoStart(bool nextIsWork, bool nextIsLongBreak) const;
    void showAutoStartCountdown(bool nextIsWork, bool nextIsLongBreak);
    void showPhaseEndAlert();
    // Activates the focus group tied to the current phase (only with focus groups in use).
    void applyPhaseFocusGroup();
    // One second of the countdown shown by showAutoStartCountdown (its timer's work); false when none runs.
    bool autoStartCountdownTick();
    bool isAutoStartCountdownRunning() const;
    // The phase-end alert waits for its answer.
    bool isPhaseEndAlertShown() const { return m_phaseEndAlert != nullptr; }
    // Puts the waiting phase-end question in front of the user, wherever it waits (a notification the
    // server holds back under do-not-disturb included); nothing when none waits.
    void bringPhaseEndAlertForward();
    // While a day check is scheduled (from creation on, for the life of the engine).
    bool isDayCheckScheduled() const { return m_dailyCheckTimer.isActive(); }
    bool isTickTimerActive() const { return m_tick.isActive(); }

signals:
    void timeRemainingChanged();
    void isRunningChanged();
    void isBreakChanged();
    void isLongBreakChanged();
    void cyclesCompletedChanged();
    void cyclesCompletedTodayChanged();
    void cyclesByDateChanged();
    void isPhaseEndAlertShownChanged();

private:
    struct Countdown;

    void setTimeRemaining(qint64 value);
    void setIsRunning(bool value);
    void setPhaseFlags(bool isBreak, bool isLongBreak);
    void setCyclesCompleted(qint64 value);
    void setCyclesCompletedToday(qint64 value);
    void setCyclesByDate(const QMap<QString, qint64>& value);
    // Replaces the waiting question (none: takes it away).
    void setPhaseEndAlert(std::unique_ptr<platform::ShownAlert> alert);
    void setCyclesForDayKey(const QString& key, qint64 value);
    void loadDailyState();
    void loadCyclesByDate();
    void saveCyclesByDate();
    QDate today() const;
    std::optional<QDate> lastCycleDay() const;
    // The break that follows a finished work phase starts: one cycle counted.
    void beginBreakAfterWork(bool longBreak);
    void beginWork();
    void countdownClosed(const std::shared_ptr<Countdown>& countdown);
    void carryOutPhaseEndChoice(const QString& button, bool longBreakNext);

    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_store;
    settings::FocusGroupManager& m_focusGroups;
    platform::Clock& m_clock;
    platform::SoundPlayer& m_sounds;
    platform::AlertPresenter& m_alerts;
    platform::AppActivator& m_activator;
    CountdownPanelFactory m_countdownPanels;

    qint64 m_timeRemaining = 0;
    bool m_isRunning = false;
    bool m_isBreak = false;
    bool m_isLongBreak = false;
    qint64 m_cyclesCompleted = 0;
    qint64 m_cyclesCompletedToday = 0;
    SecondTicker::Runner m_tick;
    QTimer m_dailyCheckTimer;
    QMap<QString, qint64> m_cyclesByDate;
    // The stored per-day counts could not be read; they are kept aside before the first save.
    bool m_cyclesByDateUnreadable = false;
    std::weak_ptr<Countdown> m_countdown;
    std::unique_ptr<platform::ShownAlert> m_phaseEndAlert;
};

} // namespace tessarine::widgets::trackers
