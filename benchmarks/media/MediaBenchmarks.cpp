// What the music widget costs while it sits on the strip: over a window of real time (60 s unless
// TESSARINE_BENCH_SECONDS says otherwise) the poll loop and the strip item run as in the program, with
// one player playing on the bus and with none. Reported: wake-ups (context switches of the process),
// D-Bus calls and CPU time.
#include "FakeMprisPlayer.h"

#include "platform/clock/Clock.h"
#include "platform/mpris/MprisPlayers.h"
#include "settings/WidgetSettingsStore.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicMenuBarView.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>
#include <QFile>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

using namespace tessarine;

namespace {

struct Usage {
    double cpuSeconds = 0;
    qint64 switches = 0;
};

Usage usage()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    Usage u;
    u.cpuSeconds =
        double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    u.switches = r.ru_nvcsw + r.ru_nivcsw;
    return u;
}

int windowSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("TESSARINE_BENCH_SECONDS");
    return seconds > 0 ? seconds : 60;
}

void runWindow(benchmark::State& state, bool withPlayer)
{
    std::unique_ptr<testing::FakeMprisPlayer> player;
    if (withPlayer) {
        player = std::make_unique<testing::FakeMprisPlayer>(QStringLiteral("rhythmbox"));
        player->playbackStatus = QStringLiteral("Playing");
        player->title = QStringLiteral("Benchmark");
        player->artists = {QStringLiteral("Band")};
    }
    auto defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store(*defaults, notifications, secrets);
    platform::MprisPlayers players([] { return QDBusConnection::sessionBus(); });
    widgets::media::MusicController controller(&players, nullptr, platform::scheduleOnTimer);
    for (auto _ : state) {
        widgets::media::MusicMenuBarView item(controller, store, false);
        item.show();
        const Usage before = usage();
        const qint64 callsBefore = players.callCount();
        // The program's own event loop, idle but for what the widget wakes it for.
        QEventLoop loop;
        QTimer::singleShot(windowSeconds() * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const Usage after = usage();
        state.counters["wakeups"] = double(after.switches - before.switches);
        state.counters["dbus_calls"] = double(players.callCount() - callsBefore);
        state.counters["cpu_ms"] = (after.cpuSeconds - before.cpuSeconds) * 1000;
        controller.stopPollLoop();
    }
}

void BM_MusicWidgetWithPlayerPlaying(benchmark::State& state)
{
    runWindow(state, true);
}
BENCHMARK(BM_MusicWidgetWithPlayerPlaying)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MusicWidgetWithNoPlayer(benchmark::State& state)
{
    runWindow(state, false);
}
BENCHMARK(BM_MusicWidgetWithNoPlayer)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
