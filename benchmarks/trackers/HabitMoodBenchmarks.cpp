// Habits and mood with a long history: 100,000 check-ins spread over three years and 20 habits done
// on most days of those years. Measures one redraw of the open mood popover (every mood button asks
// for today's mood), building the mood dashboard and the habits dashboard, and the memory the
// check-in log takes.
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/HabitsDashboardView.h"
#include "widgets/trackers/MoodDashboardView.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/MoodWidgetView.h"
#include "widgets/trackers/TrackerTime.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessarine;
using namespace tessarine::widgets::trackers;

namespace {

constexpr int kCheckIns = 100000;
constexpr int kHabits = 20;
constexpr int kDays = 3 * 365;

// The clock stands still at one fixed evening, so "today" and the span of the history are the same
// whenever the benchmark runs. The icon directory is temporary and is removed together with this
// object; it is declared before mood, which needs its path.
struct History {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(18, 0))};
    settings::WidgetSettingsStore store{*defaults, notifications, secrets};
    QTemporaryDir icons;
    MoodManager mood{*defaults, clock, icons.path()};
    HabitManager habits{*defaults, store, clock};

    History()
    {
        // A fixed seed gives the same choice of moods and the same completed days in every run.
        // The ids still differ, as they come from createUuid().
        QRandomGenerator random(7);
        const QList<Mood> moods = mood.moods();
        QList<MoodEntry> entries;
        entries.reserve(kCheckIns);
        const double now = platform::referenceSeconds(clock.now());
        const double span = double(kDays) * 86400.0;
        for (int i = 0; i < kCheckIns; ++i) {
            // Spaces the check-ins evenly, oldest first: 1095 days are 94,608,000 seconds, so they
            // lie about 946 seconds apart. The first is a full span before now and the last one
            // step before now.
            const double at = now - span + span * double(i) / kCheckIns;
            entries.append({QUuid::createUuid(), at, moods.at(random.bounded(int(moods.size()))).id});
        }
        // Hands over the whole log in one call, not 100,000 separate selections.
        mood.setMoodEntries(entries);

        QList<Habit> list;
        HabitCompletions completions;
        for (int h = 0; h < kHabits; ++h) {
            const Habit habit{QUuid::createUuid(), QStringLiteral("Habit %1").arg(h), QStringLiteral("circle")};
            list.append(habit);
            // Counts down to 0 so that the day keys are appended oldest first and include today,
            // 1096 days in all. Each is kept with a chance of 8 in 10, which leaves roughly 877
            // per habit.
            for (int d = kDays; d >= 0; --d) {
                if (random.bounded(10) < 8)
                    completions[habit.id].append(dayKey(clock.now().addDays(-d).date()));
            }
        }
        habits.setHabits(list);
        habits.setCompletions(completions);
    }
};

// Built on the first call and shared from then on, so the costly setup happens once. Changes
// persist between benchmarks: check-ins added by the popover benchmark are still there for those
// that run later.
History& history()
{
    static History shared;
    return shared;
}

void BM_MoodPopoverRedraw(benchmark::State& state)
{
    History& data = history();
    MoodWidgetView view(data.mood, [] { return 1.0; });
    view.resize(394, 140);
    const Mood picked = data.mood.moods().first();
    // The log gains an entry per iteration, so the length it is measured at creeps slightly above
    // 100,000.
    for (auto _ : state) {
        // What a click on a mood button sets off: the log grows by one and the popover redraws.
        data.mood.selectMood(picked);
        view.grab();
    }
}
BENCHMARK(BM_MoodPopoverRedraw)->Unit(benchmark::kMillisecond);

void BM_MoodDashboardBuild(benchmark::State& state)
{
    History& data = history();
    // Each iteration constructs, lays out, paints and destroys a dashboard, so nothing a view
    // might keep from an earlier paint can shorten the next.
    for (auto _ : state) {
        MoodDashboardView dashboard(data.mood, [] { return 1.0; });
        dashboard.resize(640, 1500);
        benchmark::DoNotOptimize(dashboard.grab());
    }
}
BENCHMARK(BM_MoodDashboardBuild)->Unit(benchmark::kMillisecond);

void BM_HabitsDashboardBuild(benchmark::State& state)
{
    History& data = history();
    for (auto _ : state) {
        HabitsDashboardView dashboard(data.habits);
        dashboard.resize(560, 900);
        benchmark::DoNotOptimize(dashboard.grab());
    }
}
BENCHMARK(BM_HabitsDashboardBuild)->Unit(benchmark::kMillisecond);

// The result is in the counters; the loop is there because the library requires one.
void BM_MoodLogMemory(benchmark::State& state)
{
    History& data = history();
    for (auto _ : state)
        benchmark::DoNotOptimize(data.mood.moodEntries().size());
    const QList<MoodEntry> entries = data.mood.moodEntries();
    // Counts the list's own block, including reserved but unused room, and not what an entry may
    // hold elsewhere on the heap.
    const double inMemory = double(entries.capacity()) * sizeof(MoodEntry);
    const double stored = double(data.defaults->data(MoodManager::selectionsV2Key)->size());
    state.counters["log_bytes_in_memory"] = inMemory;
    state.counters["log_bytes_stored"] = stored;
    // Taken from the list and not from kCheckIns, since the log may have grown by now; divide the
    // byte counts by this to get the cost per check-in.
    state.counters["check_ins"] = double(entries.size());
}
BENCHMARK(BM_MoodLogMemory)->Iterations(1);

} // namespace
