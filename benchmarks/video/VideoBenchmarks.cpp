// The browser video remote against a real headless Chromium: one probe pass (time and bytes received),
// and the CPU the 0.33 s poll loop costs over a minute while a fixture video plays.
#include "ChromiumSession.h"

#include "platform/browser/DevToolsAutomation.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/media/VideoBrowserController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace tessarine;

namespace {

// A page whose video reports it plays, with its position moving on a timer.
const char* const kPage = R"HTML(<!doctype html><html><head><title>Fixture video</title></head><body>
<video id=v width=640 height=360></video><script>
var v=document.getElementById('v'),t=0;
['readyState','paused','ended','videoWidth','videoHeight','duration'].forEach(function(k){
 var o={readyState:4,paused:false,ended:false,videoWidth:1280,videoHeight:720,duration:3600};
 Object.defineProperty(v,k,{get:function(){return o[k];}});});
Object.defineProperty(v,'currentTime',{get:function(){return t;},set:function(x){t=x;}});
setInterval(function(){t+=0.25;},250);
</script></body></html>)HTML";

// Members are destroyed in reverse order of declaration, so the controller goes before the store
// and automation it was handed as raw pointers, and the store before the defaults, center and
// secrets it was built on. Keep that order when adding a member.
struct Rig {
    widgets::media::testing::ChromiumSession browser;
    testing::LoopbackHttpServer server;
    platform::HttpClient http;
    std::unique_ptr<platform::DevToolsAutomation> automation;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    std::unique_ptr<settings::WidgetSettingsStore> store;
    std::unique_ptr<widgets::media::VideoBrowserController> controller;

    // On false the automation, store and controller are still null, so a caller must stop there.
    bool start()
    {
        if (!browser.start())
            return false;
        // The route stands before the tab opens, so the page's first request finds it; the HTML
        // content type makes Chromium parse the page and run its script.
        server.route("GET", "/video", testing::ScriptedResponse::text(kPage).header("Content-Type", "text/html"));
        browser.openTab(server.url("/video").toString(), true);
        // Captured by value below, because the lambda outlives this local.
        const int port = browser.port();
        automation = std::make_unique<platform::DevToolsAutomation>(
            http, platform::DevToolsAutomation::Options{[port] { return port; }, {}});
        store = std::make_unique<settings::WidgetSettingsStore>(*defaults, center, secrets);
        widgets::media::VideoBrowserController::Services services;
        services.automation = automation.get();
        services.store = store.get();
        controller = std::make_unique<widgets::media::VideoBrowserController>(std::move(services));
        return true;
    }
};

// CPU time of this process over all its threads, so Chromium's own processes are left out. 2 s and
// 500000000 ns give 2.5.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void BM_VideoProbePass(benchmark::State& state)
{
    Rig rig;
    if (!rig.start()) {
        state.SkipWithError("chromium could not be started");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        // The byte counter runs on from pass to pass, so each pass adds only its difference: from
        // 1000 to 1800 adds 800.
        const qint64 before = rig.automation->bytesReceived();
        bool done = false;
        rig.controller->refresh([&] { done = true; });
        // The pass is over when the refresh callback sets the flag, so the measured time includes
        // the wait for it.
        testing::waitUntil([&] { return done; }, 5000);
        bytes += rig.automation->bytesReceived() - before;
        // A page title is the sign that the pass really found the playing video.
        if (!rig.controller->pageTitle())
            state.SkipWithError("the fixture video was not found");
    }
    // Averaged over the passes: 40000 bytes in 50 passes give 800.
    state.counters["bytes_per_pass"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_VideoProbePass)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_VideoPollLoopCpu(benchmark::State& state)
{
    Rig rig;
    if (!rig.start()) {
        state.SkipWithError("chromium could not be started");
        return;
    }
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        const qint64 bytesBefore = rig.automation->bytesReceived();
        rig.controller->startPolling();
        // The polling needs a running event loop; this one turns until the timer quits it.
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = cpuSeconds() - cpuBefore;
        // 0.6 CPU seconds over 60 s give 1 percent; several busy threads can take it above 100.
        state.counters["cpu_percent"] = benchmark::Counter(100.0 * cpu / seconds);
        state.counters["bytes_per_second"] =
            benchmark::Counter(double(rig.automation->bytesReceived() - bytesBefore) / seconds);
    }
}
// One iteration already lasts the full 60 s, and the counters are assigned, not summed.
BENCHMARK(BM_VideoPollLoopCpu)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks, which run event loops and timers; it also takes Qt's own
    // options out of argv before the benchmark library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
