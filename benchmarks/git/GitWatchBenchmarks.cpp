// How soon a save anywhere in a large working tree reaches the strip, and what hearing it costs, on a
// repository of 100,000 tracked files in 1,070 folders. Each figure is taken twice in the same run:
// "top" watches only the working tree's top folder and leaves the rest to the 30 s safety poll, as
// the manager did before; "tree" watches every folder of HEAD's tree. "limited" watches 100 folders
// and polls the rest every 5 s, as when the system's limit on watches is reached.
//
// - first_read: the first status run after a pick (with "tree", the folder listing too) and the
//   watches it sets up.
// - save_to_strip: a tracked file in a sub-folder saved, until the manager's count changes (what
//   the strip shows): mean and worst of a few saves, each waited for at most 40 s.
// - idle: nothing changes for 40 s; status runs, the share of a core git took, and the program's own.
// - autosave: an editor saving a file by rename 20 times a second for 30 s, in the top folder and
//   in a sub-folder.

#include "git/GitBenchSupport.h"
#include "widgets/git/GitSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include <sys/resource.h>

using namespace tessarine::widgets::git;

namespace {

using tessarine::benchmarks::BenchManager;

enum Mode { top, tree, limited };

const char* modeName(int mode)
{
    switch (mode) {
    case top:
        return "top";
    case tree:
        return "tree";
    default:
        return "limited";
    }
}

std::unique_ptr<QTemporaryDir> g_repo;

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// 20 folders of 50 folders of 100 files each.
QString repository()
{
    if (!g_repo) {
        g_repo = std::make_unique<QTemporaryDir>();
        const QString root = g_repo->path();
        tessarine::benchmarks::runGit(
            root, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
        for (int outer = 0; outer < 20; ++outer) {
            for (int inner = 0; inner < 50; ++inner) {
                const QString folder = root + QStringLiteral("/part%1/module%2").arg(outer).arg(inner);
                QDir().mkpath(folder);
                for (int file = 0; file < 100; ++file)
                    writeFile(folder + QStringLiteral("/file%1.txt").arg(file),
                              QByteArray::number(outer * 5000 + inner * 100 + file));
            }
        }
        writeFile(root + QStringLiteral("/notes.txt"), "notes\n");
        tessarine::benchmarks::runGit(root, {QStringLiteral("add"), QStringLiteral("-A")});
        tessarine::benchmarks::runGit(
            root, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("bulk")});
        tessarine::benchmarks::runGit(root, {QStringLiteral("status"), QStringLiteral("--porcelain")});
    }
    return g_repo->path();
}

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double childCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ownCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Looks every 5 ms while the event loop sleeps: spinning on processEvents would take a core from
// the git it waits for.
bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    look.start(5);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// A polling manager on the repository, its first status read; how long that took.
struct Watching {
    explicit Watching(int mode)
        : bench(true, [mode](GitManager::Options& options) {
            options.safetyPollInterval = std::chrono::seconds(30);
            options.watchSubFolders = mode != top;
            if (mode == limited)
                options.maxWatchedFolders = 100;
        })
    {
        QElapsedTimer elapsed;
        elapsed.start();
        gitSettings::setSelectedRepoPath(bench.store, repository());
        waitFor([this] { return bench.manager->statusKnown() && !bench.manager->isStatusRunInFlight(); }, 120000);
        firstReadMs = double(elapsed.elapsed());
        // The watches are set on their own thread.
        spin(500);
    }
    GitManager& manager() { return *bench.manager; }

    BenchManager bench;
    double firstReadMs = 0;
};

void BM_FirstRead(benchmark::State& state)
{
    for (auto _ : state) {
        Watching watching(int(state.range(0)));
        state.counters["first_read_ms"] = watching.firstReadMs;
        state.counters["watched_folders"] = double(watching.manager().watchedPaths().size());
    }
    state.SetLabel(modeName(int(state.range(0))));
}

void BM_SubFolderSaveToStrip(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const QString file = repository() + QStringLiteral("/part7/module31/file42.txt");
    const int saves = mode == top ? 2 : 6;
    for (auto _ : state) {
        Watching watching(mode);
        GitManager& manager = watching.manager();
        const qint64 base = manager.changedCount();
        double total = 0, worst = 0;
        int missed = 0;
        for (int i = 0; i < saves; ++i) {
            // Saved changed, then saved back as it was: the count goes up, then down again.
            const bool changed = i % 2 == 0;
            QSaveFile save(file);
            save.open(QIODevice::WriteOnly);
            save.write(changed ? QByteArray("saved") : QByteArray::number(7 * 5000 + 31 * 100 + 42));
            QElapsedTimer elapsed;
            elapsed.start();
            save.commit();
            const qint64 expected = changed ? base + 1 : base;
            if (!waitFor([&] { return manager.changedCount() == expected; }, 40000))
                ++missed;
            const double ms = double(elapsed.elapsed());
            total += ms;
            worst = std::max(worst, ms);
            // A quiet moment, as between two saves by hand.
            spin(1500);
        }
        state.counters["save_to_strip_mean_ms"] = total / saves;
        state.counters["save_to_strip_worst_ms"] = worst;
        state.counters["saves"] = saves;
        state.counters["missed_40s"] = missed;
    }
    state.SetLabel(modeName(mode));
}

void BM_Idle(benchmark::State& state)
{
    const int mode = int(state.range(0));
    constexpr int kIdleMs = 40000;
    for (auto _ : state) {
        Watching watching(mode);
        int runs = 0;
        QObject::connect(&watching.manager(), &GitManager::statusRunFinished, [&runs] { ++runs; });
        const double git = childCpuSeconds();
        const double own = ownCpuSeconds();
        spin(kIdleMs);
        state.counters["status_runs"] = runs;
        state.counters["git_core_share"] = (childCpuSeconds() - git) / (kIdleMs / 1000.0);
        state.counters["own_core_share"] = (ownCpuSeconds() - own) / (kIdleMs / 1000.0);
    }
    state.SetLabel(modeName(mode));
}

// range(0): the mode; range(1): 0 saves in the top folder, 1 in a sub-folder.
void BM_Autosave(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const bool sub = state.range(1) != 0;
    const QString relative = sub ? QStringLiteral("part3/module9/file9.txt") : QStringLiteral("notes.txt");
    const QString file = repository() + u'/' + relative;
    constexpr int kSavingMs = 30000;
    for (auto _ : state) {
        Watching watching(mode);
        int runs = 0;
        QObject::connect(&watching.manager(), &GitManager::statusRunFinished, [&runs] { ++runs; });
        const double git = childCpuSeconds();
        const double own = ownCpuSeconds();
        int saves = 0;
        QTimer saver;
        QObject::connect(&saver, &QTimer::timeout, [&] {
            QSaveFile save(file);
            save.open(QIODevice::WriteOnly);
            save.write(QByteArray::number(++saves));
            save.commit();
        });
        saver.start(50);
        spin(kSavingMs);
        saver.stop();
        state.counters["status_runs"] = runs;
        state.counters["runs_per_s"] = runs / (kSavingMs / 1000.0);
        state.counters["git_core_share"] = (childCpuSeconds() - git) / (kSavingMs / 1000.0);
        state.counters["own_core_share"] = (ownCpuSeconds() - own) / (kSavingMs / 1000.0);
        tessarine::benchmarks::runGit(repository(), {QStringLiteral("checkout"), QStringLiteral("--"), relative});
    }
    state.SetLabel(QStringLiteral("%1, %2").arg(modeName(mode), sub ? "sub-folder" : "top folder").toStdString());
}

BENCHMARK(BM_FirstRead)->Arg(top)->Arg(tree)->Arg(limited)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SubFolderSaveToStrip)
    ->Arg(top)
    ->Arg(tree)
    ->Arg(limited)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Idle)->Arg(top)->Arg(tree)->Arg(limited)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Autosave)
    ->Args({top, 0})
    ->Args({tree, 0})
    ->Args({tree, 1})
    ->Args({limited, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tessarine.git*=false"));
    // Made before anything is measured.
    repository();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_repo.reset();
    return 0;
}
