// The two timers' costs: CPU time and wake-ups of the program over a minute with the focus timer and
// the countdown both counting on the strip, against the same strip with both stopped (on an X server:
// run under tests/support/run-x11), and one tick's redraw of each strip item.
#include "support/SourceCatalogue.h"
#include "platform/alerts/AlertPresenter.h"
#include "platform/sounds/SoundPlayer.h"
#include "platform/x11/AppActivator.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetRegistrar.h"
#include "strip/StripPanelController.h"
#include "strip/WindowSystemStripEnvironment.h"
#include "support/IsolatedStrip.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/PomodoroMenuBarView.h"
#include "widgets/trackers/TimerManager.h"
#include "widgets/trackers/TimerMenuBarView.h"
#include "widgets/trackers/SecondTicker.h"
#include "widgets/trackers/TrackersModule.h"
#include "widgets/trackers/TrackersWidgets.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace tessarine;
using widgets::trackers::PomodoroManager;
using widgets::trackers::TimerManager;

namespace {

// The strip showing only the two timers, with engines of their own: on the one beat the trackers
// module gives them, or (as before they shared it) each on its own.
struct Program : benchmarks::IsolatedStrip {
    widgets::trackers::SecondTicker beat;
    PomodoroManager pomodoro;
    TimerManager timer;

    explicit Program(bool oneBeat = true)
        : pomodoro{{*defaults,
                    store,
                    focusGroups,
                    platform::Clock::system(),
                    platform::SoundPlayer::shared(),
                    platform::AlertPresenter::shared(),
                    platform::AppActivator::shared(),
                    {},
                    oneBeat ? &beat : nullptr}}
        , timer{{*defaults, store, focusGroups, notifications, platform::SoundPlayer::shared(),
                 platform::AlertPresenter::shared(), platform::AppActivator::shared(), oneBeat ? &beat : nullptr}}
    {
        const settings::WidgetServices services{*defaults, notifications,  clock,      *http,
                                                store,     widgetSettings, focusGroups};
        auto& module = widgets::trackers::TrackersModule::forServices(services);
        module.usePomodoro(pomodoro);
        module.useTimer(timer);
        settings::WidgetRegistrar registrar;
        widgets::trackers::registerTrackersWidgets(registrar, services);
        for (auto it = registrar.views().cbegin(); it != registrar.views().cend(); ++it)
            settings::registerWidgetViews(it.key(), it.value());
        // The focus timer with everything it can show, so its redraw is the largest it gets.
        widgets::trackers::trackerSettings::pomodoroShowFillBar.set(store, true);
        widgets::trackers::trackerSettings::pomodoroShowCompletedCycles.set(store, true);
        widgets::trackers::trackerSettings::pomodoroShowRemainingCycles.set(store, true);
        focusGroups.setWidgetIds({QStringLiteral("pomodoro"), QStringLiteral("timer")},
                                 focusGroups.activeFocusGroupId());
    }
    ~Program() { settings::resetWidgetViewRegistrations(); }
};

void runStrip(benchmark::State& state, bool timersRunning, bool oneBeat = true)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server: run under tests/support/run-x11");
        return;
    }
    Program program(oneBeat);
    strip::WindowSystemStripEnvironment environment(platform::WindowSystem::shared(),
                                                    platform::AppearanceSource::shared());
    strip::StripPanelController controller(program.source, environment, program.notifications);
    controller.showStrip();
    if (timersRunning) {
        program.pomodoro.start();
        program.timer.start();
    }
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const auto before = benchmarks::ProcessUsage::now();
        QElapsedTimer wall;
        wall.start();
        QEventLoop run;
        QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
        run.exec();
        const auto after = benchmarks::ProcessUsage::now();
        const double elapsed = wall.elapsed() / 1000.0;
        state.counters["cpu_ms_per_s"] = 1000.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed;
        state.counters["wakeups_per_s"] = (after.wakeUps - before.wakeUps) / elapsed;
    }
    controller.tearDownStrip();
}

void BM_StripWithBothTimersRunning(benchmark::State& state)
{
    runStrip(state, true);
}
BENCHMARK(BM_StripWithBothTimersRunning)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

// The same, each timer on a beat of its own (as before they shared one).
void BM_StripWithBothTimersRunningOnTwoBeats(benchmark::State& state)
{
    runStrip(state, true, false);
}
BENCHMARK(BM_StripWithBothTimersRunningOnTwoBeats)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StripWithBothTimersStopped(benchmark::State& state)
{
    runStrip(state, false);
}
BENCHMARK(BM_StripWithBothTimersStopped)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

// One tick and the item's redraw that follows it, painted at once.
template <typename View, typename Manager>
void tickAndRedraw(benchmark::State& state, View& view, Manager& manager)
{
    view.show();
    QCoreApplication::processEvents();
    manager.start();
    for (auto _ : state) {
        manager.tick();
        view.repaint();
    }
    manager.pause();
}

void BM_FocusTimerItemTickRedraw(benchmark::State& state)
{
    Program program;
    widgets::trackers::PomodoroMenuBarView item(program.pomodoro, program.store, false);
    // A phase long enough that the benchmark never ends it.
    widgets::trackers::trackerSettings::pomodoroWorkMinutes.set(program.store, 100000);
    program.pomodoro.reset();
    tickAndRedraw(state, item, program.pomodoro);
}
BENCHMARK(BM_FocusTimerItemTickRedraw)->Unit(benchmark::kMicrosecond);

void BM_CountdownItemTickRedraw(benchmark::State& state)
{
    Program program;
    widgets::trackers::TimerMenuBarView item(program.timer, program.store, false);
    program.timer.setDuration(100000);
    program.timer.reset();
    tickAndRedraw(state, item, program.timer);
}
BENCHMARK(BM_CountdownItemTickRedraw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    tessarine::testing::addSourceCatalogueRows();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
