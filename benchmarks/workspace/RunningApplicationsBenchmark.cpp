// One refresh of the running applications: 60 client windows of 45 processes, 400 installed entries.
// Cold is the first refresh until the worker has matched every process (entries read, /proc read);
// its caller's share is what the GUI thread pays of it (the list, every program shown as unknown);
// warm is the 2 s timer's tick with nothing new (one window-list read, answers from the per-process
// cache).

#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/RunningApplications.h"

#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessarine::platform;

namespace {

// Must stay at least as large as kProcesses, since process p is paired with entry p.
constexpr int kEntries = 400;
constexpr int kWindows = 60;
constexpr int kProcesses = 45;

// The window list as a desktop with 60 windows would report it.
class ListedWindows final : public WindowSystem {
public:
    // Filled by Desktop; the tracker reads it through clientWindows(), while the other queries
    // give fixed answers.
    QList<ClientWindow> clients;

    bool isAvailable() const override { return true; }
    QList<ScreenInfo> screens() const override { return {}; }
    QPoint pointerPosition() const override { return {}; }
    WindowId activeWindow() const override { return 0; }
    std::optional<WindowInfo> window(WindowId) const override { return std::nullopt; }
    QList<WindowInfo> stackingOrder() const override { return {}; }
    QList<ClientWindow> clientWindows() const override { return clients; }
    int currentDesktop() const override { return 0; }
    bool compositorActive() const override { return false; }
    bool sendStartupNotification(const QByteArray&) override { return true; }
    bool iconify(WindowId) override { return false; }
    bool activate(WindowId) override { return false; }
    bool closeWindow(WindowId) override { return false; }
};

void write(const QString& path, const QByteArray& bytes)
{
    // QFile does not create missing directories, and each process has one of its own.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Installed entries, a /proc of 45 processes (a third started by a launcher, a third known by their
// window class, a third by nothing), and their 60 windows.
struct Desktop {
    // Declared first because the two paths below are built from it; its destruction removes the
    // whole tree.
    QTemporaryDir dir;
    QString apps = dir.path() + QStringLiteral("/applications");
    QString proc = dir.path() + QStringLiteral("/proc");
    ListedWindows windows;

    Desktop()
    {
        for (int i = 0; i < kEntries; ++i) {
            // Entry i can be found by its file name or by its window class: number 4 is
            // org.example.App4.desktop with StartupWMClass=Class4.
            const QByteArray id = "org.example.App" + QByteArray::number(i);
            write(apps + "/" + id + ".desktop", "[Desktop Entry]\nType=Application\nName=Application "
                                                    + QByteArray::number(i) + "\nName[de]=Anwendung\nExec=app"
                                                    + QByteArray::number(i) + " %U\nIcon=app\nStartupWMClass=Class"
                                                    + QByteArray::number(i) + "\nCategories=Utility;\n");
        }
        for (int p = 0; p < kProcesses; ++p) {
            const qint64 pid = 1000 + p;
            const QString base = proc + "/" + QString::number(pid);
            // The 22nd field of a stat line is the process's start time, here different for each
            // process: p = 7 gives pid 1007 and start 5007.
            write(base + "/stat", QByteArray::number(pid) + " (app) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 "
                                      + QByteArray::number(5000 + p) + " 1000 100\n");
            QByteArrayList environ{"HOME=/home/user", "PATH=/usr/bin"};
            // Processes 0, 3, ... 42, 15 in all, name their entry in the environment. The PID
            // variable must equal the process's own pid, because children inherit both variables
            // and would otherwise pass for the launched program.
            if (p % 3 == 0) {
                environ << "GIO_LAUNCHED_DESKTOP_FILE=" + apps.toUtf8() + "/org.example.App" + QByteArray::number(p)
                               + ".desktop"
                        << "GIO_LAUNCHED_DESKTOP_FILE_PID=" + QByteArray::number(pid);
            }
            // As in a real /proc, each variable ends with a NUL, the last one too.
            write(base + "/environ", environ.join('\0') + '\0');
        }
        for (int w = 0; w < kWindows; ++w) {
            // Windows 45 to 59 wrap round to processes 0 to 14, so those have two windows each and
            // the other 30 have one.
            const int p = w % kProcesses;
            // p = 4 gets Class4, which entry 4 declares; p = 5 gets Unknown5, which no entry has.
            // p = 3 gets Unknown3 as well, so only its environment leads to an entry.
            const QString wmClass = p % 3 == 1 ? QStringLiteral("Class%1").arg(p) : QStringLiteral("Unknown%1").arg(p);
            windows.clients.append(
                {static_cast<WindowId>(0x400000 + w), 1000 + p, wmClass, wmClass.toLower(), QString()});
        }
    }
};

// Each call makes a new index, so nothing read for one tracker serves the next. The lambda copies
// the path and so does not depend on the Desktop staying alive.
std::shared_ptr<LockedEntryIndex> indexOf(const Desktop& desktop)
{
    return std::make_shared<LockedEntryIndex>([apps = desktop.apps] { return QStringList{apps}; },
                                              QStringList{QStringLiteral("de")});
}

// Sleeps in the event loop until the tracker is idle. It has to run on the thread whose events
// carry the worker's results, as nothing else would wake it.
void settle(const RunningApplicationTracker& tracker)
{
    while (tracker.isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_RunningApplicationsColdRefresh(benchmark::State& state)
{
    Desktop desktop;
    for (auto _ : state) {
        // A new tracker and index for each iteration keep it cold; the fixture files are written
        // once, outside the timing.
        RunningApplicationTracker tracker(desktop.windows, indexOf(desktop), ProcessFactsReader(desktop.proc));
        benchmark::DoNotOptimize(tracker.applications());
        // The first call only sets the matching going; the second, after this wait, gets its
        // results.
        settle(tracker);
        benchmark::DoNotOptimize(tracker.applications());
        settle(tracker);
    }
}
BENCHMARK(BM_RunningApplicationsColdRefresh)->Unit(benchmark::kMillisecond);

void BM_RunningApplicationsColdRefreshCallersShare(benchmark::State& state)
{
    Desktop desktop;
    for (auto _ : state) {
        RunningApplicationTracker tracker(desktop.windows, indexOf(desktop), ProcessFactsReader(desktop.proc));
        benchmark::DoNotOptimize(tracker.applications());
        state.PauseTiming();
        // Untimed, but still needed: without it the worker's load would run on into the next
        // measured call.
        settle(tracker);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunningApplicationsColdRefreshCallersShare)->Unit(benchmark::kMicrosecond);

void BM_RunningApplicationsTimerTick(benchmark::State& state)
{
    Desktop desktop;
    // One tracker serves all iterations, and the calls before the loop fill its cache, so the loop
    // measures warm answers only.
    RunningApplicationTracker tracker(desktop.windows, indexOf(desktop), ProcessFactsReader(desktop.proc));
    tracker.applications();
    settle(tracker);
    const auto first = tracker.applications();
    // The fixture gives 30 of the 45 processes something to match by, 15 through the environment
    // and 15 through the window class. The counter shows whether the warm run really had matches.
    int matched = 0;
    for (const auto& app : first)
        matched += app.entry ? 1 : 0;
    state.counters["matched"] = matched;

    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.applications());
        state.PauseTiming();
        // Work that a tick may have started ends outside the timing.
        settle(tracker);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunningApplicationsTimerTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Made before the benchmarks because settle() depends on Qt's event processing.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
