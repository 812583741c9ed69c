// The strip's costs: one re-layout of the strip view, and the CPU the running strip takes while the
// desktop is idle (default focus group, real stores, on an X server: run under tests/support/run-x11).
#include "app/SharedStripDataSource.h"
#include "feed/AppNoticesController.h"
#include "feed/AppStatusManager.h"
#include "palette/QuickCommandsTempOverridesStore.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"
#include "strip/TessarineNotificationManager.h"
#include "strip/WindowSystemStripEnvironment.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/VideoBrowserController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace tessarine;

namespace {

// Isolated instances of everything the strip reads, with the defaults of a first start.
struct Program {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    settings::WidgetSettingsStore store{*defaults, notifications, secrets};
    settings::WidgetSettingsManager widgetSettings{*defaults, notifications};
    settings::FocusGroupManager focusGroups{*defaults, notifications};
    palette::QuickCommandsTempOverridesStore overrides;
    widgets::media::VideoBrowserController video;
    widgets::media::MusicController music;
    feed::AppNoticesController notices{*defaults, clock};
    std::unique_ptr<platform::HttpClient> http = std::make_unique<platform::HttpClient>();
    feed::AppStatusManager status{*defaults, *http, clock, feed::AppStatusManager::Options{}};
    strip::TessarineNotificationManager messages;
    app::SharedStripDataSource source{app::SharedStripDataSource::Sources{
        store, widgetSettings, focusGroups, overrides, video, music, notices, status, messages}};

    // A first start leaves the default group empty; give it the kind of strip people run.
    Program()
    {
        focusGroups.setWidgetIds({QStringLiteral("pomodoro"), QStringLiteral("calendar"), QStringLiteral("weather"),
                                  QStringLiteral("music"), QStringLiteral("clipboard"), QStringLiteral("git"),
                                  QStringLiteral("quicksettings"), QStringLiteral("todos")},
                                 focusGroups.activeFocusGroupId());
    }
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_StripRelayout(benchmark::State& state)
{
    Program program;
    strip::StripView view(program.source, program.notifications);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1512, 30);
    view.show();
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

void BM_StripIdleCpu(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server: run under tests/support/run-x11");
        return;
    }
    Program program;
    strip::WindowSystemStripEnvironment environment(platform::WindowSystem::shared(), platform::AppearanceSource::shared());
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
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
