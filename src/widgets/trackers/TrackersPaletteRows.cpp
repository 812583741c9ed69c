/*
 * Turns the trackers' managers into command rows for the palette. A provider reads its manager
 * afresh on each call, pairs every item with an action and passes the list and the filter to a
 * builder in settings. The registration adds four sources by name; those for habits and mood also
 * get a watch function, which ties the manager's change signals to the palette's callback.
 * Managers are captured by reference, so they must outlive the providers and the rows.
 */
#include "widgets/trackers/TrackersPaletteRows.h"

#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TimerManager.h"
#include "widgets/trackers/TrackersSettings.h"

namespace tessarine::widgets::trackers {

settings::CommandProvider habitProvider(HabitManager& habits)
{
    return [&habits](const QString& filter) {
        QList<settings::HabitCommandItem> items;
        for (const Habit& habit : habits.habits()) {
            // The habit is copied into the action because the loop variable refers into the list,
            // which may have changed by the time the row is run. The manager is thus handed the
            // habit as it was when the row was built.
            items.append({settings::upperIdText(habit.id), habit.name, habits.isCompletedToday(habit),
                          [&habits, habit] { habits.toggleHabitToday(habit); }});
        }
        return settings::habitCommands(items, filter);
    };
}

// Works like habitProvider, with one addition: the builder is also told which mood is today's.
settings::CommandProvider moodProvider(MoodManager& moods)
{
    return [&moods](const QString& filter) {
        QList<settings::MoodCommandItem> items;
        for (const Mood& mood : moods.activeMoods())
            items.append({settings::upperIdText(mood.id), mood.name, [&moods, mood] { moods.selectMood(mood); }});
        const auto today = moods.todaysMood();
        // Today's id goes through upperIdText just as the items' ids do, so the two can be
        // matched; there may be no mood for today, hence the test before it is read.
        return settings::moodCommands(items, today ? settings::upperIdText(today->id) : QString(), filter);
    };
}

// Two signals are needed because a row shows both the habit itself and whether it is done today.
// Either one alone would leave part of the row stale.
void watchHabitRows(HabitManager& habits, QObject* context, const std::function<void()>& changed)
{
    QObject::connect(&habits, &HabitManager::habitsChanged, context, changed);
    QObject::connect(&habits, &HabitManager::completionsChanged, context, changed);
}

// The first signal covers the moods on offer, the second the entry that decides which of them is
// today's.
void watchMoodRows(MoodManager& moods, QObject* context, const std::function<void()>& changed)
{
    QObject::connect(&moods, &MoodManager::moodsChanged, context, changed);
    QObject::connect(&moods, &MoodManager::moodEntriesChanged, context, changed);
}

void addTrackersPaletteRows(settings::WidgetRegistrar& registrar)
{
    // The actions outlive this call, yet capturing the local reference is sound: it binds to the
    // shared manager, not to the local name. No watch function is given for this source or for the
    // focus timer.
    registrar.addPaletteRows(QStringLiteral("timer"), [](const QString& filter) {
        auto& timer = TimerManager::shared();
        return settings::timerCommands({[&timer] { timer.start(); }, [&timer] { timer.pause(); },
                                        [&timer] { timer.reset(); },
                                        [&timer](qint64 minutes) { timer.setDuration(minutes); }},
                                       filter);
    });
    registrar.addPaletteRows(QStringLiteral("pomodoro"), [](const QString& filter) {
        auto& pomodoro = PomodoroManager::shared();
        auto& store = settings::WidgetSettingsStore::shared();
        // The entries are matched by position and many share a type, so two swapped ones would
        // still compile. The three lengths are passed as getters and read from the store when
        // called, not copied here.
        return settings::pomodoroCommands({[&pomodoro] { pomodoro.start(); }, [&pomodoro] { pomodoro.pause(); },
                                           [&pomodoro] { pomodoro.reset(); }, [&pomodoro] { pomodoro.switchToWork(); },
                                           [&pomodoro] { pomodoro.switchToBreak(); },
                                           [&pomodoro] { pomodoro.switchToLongBreak(); },
                                           [&store] { return trackerSettings::pomodoroWorkMinutes.get(store); },
                                           [&store] { return trackerSettings::pomodoroBreakMinutes.get(store); },
                                           [&store] { return trackerSettings::pomodoroLongBreakMinutes.get(store); }},
                                          filter);
    });
    registrar.addPaletteRows(
        QStringLiteral("habits"),
        [](const QString& filter) {
            // Made at the first request, so registering the rows does not yet ask for the manager.
            // Keeping the provider does not freeze the rows, as it reads the habits again on each
            // call.
            static const settings::CommandProvider provider = habitProvider(HabitManager::shared());
            return provider(filter);
        },
        [](QObject* context, std::function<void()> changed) {
            watchHabitRows(HabitManager::shared(), context, changed);
        });
    registrar.addPaletteRows(
        QStringLiteral("mood"),
        [](const QString& filter) {
            // Kept from the first request on, as for the habits.
            static const settings::CommandProvider provider = moodProvider(MoodManager::shared());
            return provider(filter);
        },
        [](QObject* context, std::function<void()> changed) {
            watchMoodRows(MoodManager::shared(), context, changed);
        });
}

} // namespace tessarine::widgets::trackers
