// The share zone's drop on large inputs. addFile copies into the inbox on the calling thread, so the
// time until the entry is listed is also how long the main thread is blocked; both counters are
// reported. The strip's drops copy on a worker instead ("CopiedOnAWorker").
// "LargeFile" drops one 500 MB file, "ManySmallFiles" a folder of 5,000 small files, and "AddAgainst20"
// adds one small file while 20 entries are stored (the duplicate test walks all of them). The share
// menu's targets with 1,500 installed applications are measured at the end.

#include "widgets/files/ShareZoneManager.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/share/ShareTargets.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace tessarine;
using namespace tessarine::widgets::files;

namespace {

struct Zone {
    Zone()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/data"));
        QDir().mkpath(dir.path() + QStringLiteral("/source"));
    }
    QString source(const QString& name) const { return dir.path() + QStringLiteral("/source/") + name; }
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    ShareZoneManager manager{*defaults, platform::Clock::system(), FileGrants::defaults(),
                             [this]() -> std::optional<QString> { return dir.path() + QStringLiteral("/data"); }};
};

void writeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 written = 0; written < bytes; written += chunk.size())
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - written));
}

void dropAndMeasure(benchmark::State& state, Zone& zone, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    zone.manager.addFile(QUrl::fromLocalFile(path));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    state.counters["time_to_entry_ms"] = ms;
    state.counters["main_thread_blocked_ms"] = ms;
    if (zone.manager.files().isEmpty() || zone.manager.files().first().bookmarkData)
        state.SkipWithError("the drop was not copied");
}

void BM_DropOf500MegabyteFile(benchmark::State& state)
{
    Zone zone;
    writeFile(zone.source(QStringLiteral("large.bin")), 500LL << 20);
    for (auto _ : state)
        dropAndMeasure(state, zone, zone.source(QStringLiteral("large.bin")));
}
BENCHMARK(BM_DropOf500MegabyteFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The drop as the strip takes it now: the copy on the program's pool. The main thread's longest stall
// is a 1 ms probe timer's largest gap while the copy runs; the peer is the drop above, which copied
// on the main thread.
void BM_DropOf500MegabyteFileCopiedOnAWorker(benchmark::State& state)
{
    Zone zone;
    writeFile(zone.source(QStringLiteral("large.bin")), 500LL << 20);
    for (auto _ : state) {
        qint64 longestStall = 0;
        QElapsedTimer sinceTick;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        probe.start();
        zone.manager.addFileInBackground(QUrl::fromLocalFile(zone.source(QStringLiteral("large.bin"))));
        while (zone.manager.isAdding())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        probe.stop();
        state.SetIterationTime(ms / 1000.0);
        state.counters["time_to_entry_ms"] = ms;
        state.counters["main_thread_blocked_ms"] = double(longestStall);
        if (zone.manager.files().isEmpty() || zone.manager.files().first().bookmarkData)
            state.SkipWithError("the drop was not copied");
    }
}
BENCHMARK(BM_DropOf500MegabyteFileCopiedOnAWorker)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_DropOfFolderWith5000SmallFiles(benchmark::State& state)
{
    Zone zone;
    const QString folder = zone.source(QStringLiteral("folder"));
    for (int i = 0; i < 5'000; ++i) {
        QDir().mkpath(folder + QStringLiteral("/d%1").arg(i / 500));
        writeFile(folder + QStringLiteral("/d%1/f%2.txt").arg(i / 500).arg(i), 512);
    }
    for (auto _ : state)
        dropAndMeasure(state, zone, folder);
}
BENCHMARK(BM_DropOfFolderWith5000SmallFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_AddFileAgainst20StoredEntries(benchmark::State& state)
{
    Zone zone;
    for (int i = 0; i < 20; ++i) {
        writeFile(zone.source(QStringLiteral("stored-%1.txt").arg(i)), 64);
        zone.manager.addFile(QUrl::fromLocalFile(zone.source(QStringLiteral("stored-%1.txt").arg(i))));
    }
    writeFile(zone.source(QStringLiteral("new.txt")), 64);
    for (auto _ : state)
        dropAndMeasure(state, zone, zone.source(QStringLiteral("new.txt")));
}
BENCHMARK(BM_AddFileAgainst20StoredEntries)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The share menu's targets with 1,500 installed applications, 300 of them for text. "FirstMenu" reads
// the applications (what every menu cost before they were kept); "LaterMenu" finds them read and only
// checks the folders. Both run on a worker in the program. "GioPeer" is GLib's own lookup of the
// applications for text over the same folder (`gio mime text/plain`, a fresh process each time, with the
// folder's mimeinfo.cache made by update-desktop-database as packages make it, outside the timing).
struct Applications {
    Applications()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/applications"));
        for (int i = 0; i < 1500; ++i) {
            QFile entry(dir.path() + QStringLiteral("/applications/app%1.desktop").arg(i));
            entry.open(QIODevice::WriteOnly);
            entry.write(
                QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nExec=/bin/true %f\nMimeType=%2;\n")
                    .arg(i)
                    .arg(i % 5 == 0 ? QStringLiteral("text/plain") : QStringLiteral("image/png"))
                    .toUtf8());
        }
        QFile text(dir.path() + QStringLiteral("/notes.txt"));
        text.open(QIODevice::WriteOnly);
        text.write("plain text\n");
    }
    QStringList dirs() const { return {dir.path() + QStringLiteral("/applications")}; }
    QList<QUrl> items() const { return {QUrl::fromLocalFile(dir.path() + QStringLiteral("/notes.txt"))}; }
    QTemporaryDir dir;
    platform::MemoryPasteboard pasteboard;
};

void BM_ShareTargetsFirstMenuWith1500Applications(benchmark::State& state)
{
    Applications apps;
    for (auto _ : state) {
        platform::DesktopShareTargets targets(apps.pasteboard, {}, [&] { return apps.dirs(); });
        QElapsedTimer timer;
        timer.start();
        const auto offered = targets.targets(apps.items());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["offered"] = double(offered.size());
    }
}
BENCHMARK(BM_ShareTargetsFirstMenuWith1500Applications)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ShareTargetsLaterMenuWith1500Applications(benchmark::State& state)
{
    Applications apps;
    platform::DesktopShareTargets targets(apps.pasteboard, {}, [&] { return apps.dirs(); });
    targets.targets(apps.items());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto offered = targets.targets(apps.items());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["offered"] = double(offered.size());
    }
}
BENCHMARK(BM_ShareTargetsLaterMenuWith1500Applications)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ShareTargetsGioPeerWith1500Applications(benchmark::State& state)
{
    Applications apps;
    if (QProcess::execute(QStringLiteral("update-desktop-database"), apps.dirs()) != 0) {
        state.SkipWithError("update-desktop-database (desktop-file-utils) did not run");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), apps.dir.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), apps.dir.path());
    for (auto _ : state) {
        QProcess gio;
        gio.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        gio.start(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("text/plain")});
        if (!gio.waitForFinished(60000)) {
            state.SkipWithError("gio did not finish");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["listed"] = double(gio.readAllStandardOutput().count(".desktop"));
    }
}
BENCHMARK(BM_ShareTargetsGioPeerWith1500Applications)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
