// The strip's costs: one re-layout of the strip view, a setting it does not show written, the
// desktop's look turning, and the CPU the running strip takes while the desktop is idle (default focus
// group, real stores, on an X server: run under tests/support/run-x11).
#include "support/SourceCatalogue.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"
#include "strip/WindowSystemStripEnvironment.h"
#include "support/IsolatedStrip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace tessarine;

namespace {

// The strip with the defaults of a first start.
struct Program : benchmarks::IsolatedStrip {
    // A first start leaves the default group empty; give it the kind of strip people run.
    Program()
    {
        focusGroups.setWidgetIds({QStringLiteral("pomodoro"), QStringLiteral("calendar"), QStringLiteral("weather"),
                                  QStringLiteral("music"), QStringLiteral("clipboard"), QStringLiteral("git"),
                                  QStringLiteral("quicksettings"), QStringLiteral("todos")},
                                 focusGroups.activeFocusGroupId());
    }
};

// That strip's view at the width of a wide screen, shown off screen; `built` has its items made
// before the first measured change.
struct ShownStrip {
    Program program;
    strip::StripView view{program.source, program.notifications};
    explicit ShownStrip(bool built)
    {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1512, 30);
        view.show();
        if (built)
            view.refreshNow();
    }
};

double processCpuSeconds()
{
    return benchmarks::ProcessUsage::now().cpuSeconds;
}

void BM_StripRelayout(benchmark::State& state)
{
    ShownStrip shown(false);
    Program& program = shown.program;
    strip::StripView& view = shown.view;
    bool flip = false;
    for (auto _ : state) {
        // A change that keeps the items but re-lays the row out: the separators switch.
        flip = !flip;
        program.widgetSettings.setSeparatorsEnabled(flip);
        view.refreshNow();
        benchmark::DoNotOptimize(view.items().size());
    }
    state.counters["items"] = double(view.items().size());
}
BENCHMARK(BM_StripRelayout)->Unit(benchmark::kMicrosecond);

// Another page writes a setting the strip does not show (the focus timer's tint): the store tells the
// strip, which reads its sources again and finds nothing to do.
void BM_StripUnshownSettingWritten(benchmark::State& state)
{
    ShownStrip shown(true);
    Program& program = shown.program;
    strip::StripView& view = shown.view;
    int rebuilt = 0;
    QObject::connect(&view, &strip::StripView::contentRebuilt, &view, [&] { ++rebuilt; });
    double alpha = 0.2;
    for (auto _ : state) {
        alpha = alpha > 0.5 ? 0.2 : alpha + 0.01;
        program.store.setPomodoroTintAlpha(alpha);
        view.refreshNow();
    }
    state.counters["rebuilt_per_write"] = double(rebuilt) / double(state.iterations());
}
BENCHMARK(BM_StripUnshownSettingWritten)->Unit(benchmark::kMicrosecond);

// The desktop's look turns: every item is drawn in the other look.
void BM_StripLookTurns(benchmark::State& state)
{
    ShownStrip shown(true);
    strip::StripView& view = shown.view;
    bool dark = true;
    for (auto _ : state) {
        dark = !dark;
        view.setDarkAppearance(dark);
        view.refreshNow();
        // Whatever the turn let go of goes now, inside the measured work.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    state.counters["items"] = double(view.items().size());
}
BENCHMARK(BM_StripLookTurns)->Unit(benchmark::kMicrosecond);

void BM_StripIdleCpu(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server: run under tests/support/run-x11");
        return;
    }
    Program program;
    strip::WindowSystemStripEnvironment environment(platform::WindowSystem::shared(),
                                                    platform::AppearanceSource::shared());
    strip::StripPanelController controller(program.source, environment, program.notifications);
    controller.showStrip();
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const double before = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const double used = processCpuSeconds() - before;
        state.counters["cpu_percent"] = 100.0 * used / (wall.elapsed() / 1000.0);
        state.counters["cpu_ms_per_s"] = 1000.0 * used / (wall.elapsed() / 1000.0);
    }
    controller.tearDownStrip();
}
BENCHMARK(BM_StripIdleCpu)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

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
