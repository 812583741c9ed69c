#pragma once

#include "settings/WidgetRegistrar.h"

#include <QObject>

#include <memory>

namespace tessarine::widgets::trackers {

class HabitManager;
class MoodManager;
class PomodoroManager;
class SecondTicker;
class TimerManager;

// The trackers' engines on one set of kit instances: the focus timer, the countdown (both on one
// one-second beat), habits and mood. Each engine is made when first asked for, so a strip without the
// timers runs no timer. One module per settings store: the registration's views and pages, and the
// program's `shared()` engines, all reach the same one.
class TrackersModule final : public QObject {
    Q_OBJECT
public:
    ~TrackersModule() override;

    // The module of `services.store`, made on first use and kept as long as that store lives.
    static TrackersModule& forServices(const settings::WidgetServices& services);
    // The running program's.
    static TrackersModule& program();

    const settings::WidgetServices& services() const { return m_services; }
    PomodoroManager& pomodoro();
    // Whether the focus timer's engine has been made (asking pomodoro() makes it).
    bool hasPomodoro() const { return m_pomodoro != nullptr; }
    TimerManager& timer();
    HabitManager& habits();
    MoodManager& mood();
    SecondTicker& ticker() { return *m_ticker; }

    // Engines made elsewhere, taken in place of the module's own before it makes them (tests and
    // benchmarks run them on their doubles). The caller keeps them alive as long as the module.
    void usePomodoro(PomodoroManager& pomodoro) { m_pomodoro = &pomodoro; }
    void useTimer(TimerManager& timer) { m_timer = &timer; }
    void useHabits(HabitManager& habits) { m_habits = &habits; }
    void useMood(MoodManager& mood) { m_mood = &mood; }

private:
    explicit TrackersModule(const settings::WidgetServices& services);

    settings::WidgetServices m_services;
    std::unique_ptr<SecondTicker> m_ticker;
    std::unique_ptr<PomodoroManager> m_ownPomodoro;
    std::unique_ptr<TimerManager> m_ownTimer;
    std::unique_ptr<HabitManager> m_ownHabits;
    std::unique_ptr<MoodManager> m_ownMood;
    PomodoroManager* m_pomodoro = nullptr;
    TimerManager* m_timer = nullptr;
    HabitManager* m_habits = nullptr;
    MoodManager* m_mood = nullptr;
};

} // namespace tessarine::widgets::trackers
