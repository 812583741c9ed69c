// What the git widget costs on a large repository: one status refresh (its four queries) next to one
// bare `git status --porcelain`, with wall and CPU time (git's own, in child processes) and their
// ratio; the stage popover's listing of 5,000 changed files; and what an editor saving a file by
// rename 20 times a second for 10 s costs while the widget watches the repository (status runs a
// second and the share of a core git took).
//
// The repositories are generated once per run in a temporary folder: 50,000 tracked files in 500
// folders with 500 of them changed, and one with 5,000 new files.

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

#include <memory>

#include <sys/resource.h>

using namespace tessarine::widgets::git;
using tessarine::platform::ProcessRequest;
using tessarine::platform::ProcessRunner;

namespace {

using tessarine::benchmarks::kGit;
using tessarine::benchmarks::quietGit;

bool git(const QString& directory, const QStringList& arguments)
{
    return tessarine::benchmarks::runGit(directory, arguments).succeeded();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Made in main, removed before the application object goes.
std::unique_ptr<QTemporaryDir> g_large;
std::unique_ptr<QTemporaryDir> g_changes;

// 50,000 tracked files, 500 of them changed afterwards.
QString largeRepository()
{
    if (!g_large) {
        g_large = std::make_unique<QTemporaryDir>();
        const QString root = g_large->path();
        git(root, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
        for (int folder = 0; folder < 500; ++folder) {
            const QString path = root + QStringLiteral("/dir%1").arg(folder);
            QDir().mkpath(path);
            for (int file = 0; file < 100; ++file)
                writeFile(path + QStringLiteral("/file%1.txt").arg(file), QByteArray::number(folder * 100 + file));
        }
        git(root, {QStringLiteral("add"), QStringLiteral("-A")});
        git(root, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("bulk")});
        for (int i = 0; i < 500; ++i)
            writeFile(root + QStringLiteral("/dir%1/file%2.txt").arg(i).arg(i % 100), "changed");
        // Warm the index once so every measured run sees the same state.
        git(root, {QStringLiteral("status"), QStringLiteral("--porcelain")});
    }
    return g_large->path();
}

// 5,000 tracked files in 50 folders, every one of them changed.
QString manyChanges()
{
    if (!g_changes) {
        g_changes = std::make_unique<QTemporaryDir>();
        const QString root = g_changes->path();
        git(root, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
        auto writeAll = [&](const QByteArray& content) {
            for (int folder = 0; folder < 50; ++folder) {
                const QString path = root + QStringLiteral("/folder%1").arg(folder);
                QDir().mkpath(path);
                for (int file = 0; file < 100; ++file)
                    writeFile(path + QStringLiteral("/name with space %1.txt").arg(file), content);
            }
        };
        writeAll("before");
        git(root, {QStringLiteral("add"), QStringLiteral("-A")});
        git(root, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("x")});
        writeAll("after");
    }
    return g_changes->path();
}

double childCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall time and the CPU time git spent, in milliseconds per iteration.
template <typename Work>
void measure(benchmark::State& state, Work&& work)
{
    double cpu = 0;
    for (auto _ : state) {
        const double before = childCpuSeconds();
        work();
        cpu += childCpuSeconds() - before;
    }
    state.counters["git_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

void BM_BareStatus(benchmark::State& state)
{
    const QString repo = largeRepository();
    measure(state, [&] {
        ProcessRequest request{kGit,
                               {QStringLiteral("status"), QStringLiteral("--porcelain")},
                               repo,
                               quietGit(),
                               std::chrono::minutes(1),
                               {},
                               {}};
        benchmark::DoNotOptimize(ProcessRunner::run(request).standardOutput.size());
    });
}

void BM_StatusRefresh(benchmark::State& state)
{
    const QString repo = largeRepository();
    measure(state, [&] { benchmark::DoNotOptimize(readStatusSnapshot(kGit, repo).changedCount); });
}

// Both in one run, alternating, so their ratio is taken under the same load.
void BM_StatusRefreshOverBareStatus(benchmark::State& state)
{
    const QString repo = largeRepository();
    double refreshWall = 0, bareWall = 0, refreshCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        double before = childCpuSeconds();
        timer.start();
        benchmark::DoNotOptimize(readStatusSnapshot(kGit, repo).changedCount);
        refreshWall += timer.nsecsElapsed() / 1e6;
        refreshCpu += (childCpuSeconds() - before) * 1000;
        before = childCpuSeconds();
        timer.restart();
        ProcessRequest request{kGit,
                               {QStringLiteral("status"), QStringLiteral("--porcelain")},
                               repo,
                               quietGit(),
                               std::chrono::minutes(1),
                               {},
                               {}};
        benchmark::DoNotOptimize(ProcessRunner::run(request).standardOutput.size());
        bareWall += timer.nsecsElapsed() / 1e6;
        bareCpu += (childCpuSeconds() - before) * 1000;
    }
    const auto n = double(state.iterations());
    state.counters["refresh_wall_ms"] = refreshWall / n;
    state.counters["bare_wall_ms"] = bareWall / n;
    state.counters["wall_ratio"] = bareWall > 0 ? refreshWall / bareWall : 0;
    state.counters["refresh_cpu_ms"] = refreshCpu / n;
    state.counters["bare_cpu_ms"] = bareCpu / n;
    state.counters["cpu_ratio"] = bareCpu > 0 ? refreshCpu / bareCpu : 0;
}

// The stage popover's read: one status listing parsed into its entries.
void BM_StageListing5000(benchmark::State& state)
{
    const QString repo = manyChanges();
    tessarine::benchmarks::BenchManager bench;
    GitManager& manager = *bench.manager;
    qsizetype listed = 0;
    measure(state, [&] { listed = manager.changedFiles(repo).size(); });
    state.counters["files"] = double(listed);
}

// An editor's autosave in the top folder: a new file, then a rename over the saved one, 20 times a
// second.
void BM_AutosaveByRename(benchmark::State& state)
{
    const QString repo = largeRepository();
    tessarine::benchmarks::BenchManager bench(true);
    GitManager& manager = *bench.manager;
    tessarine::widgets::git::gitSettings::setSelectedRepoPath(bench.store, repo);
    // The first read, and the watches it sets up.
    QEventLoop settle;
    QObject::connect(&manager, &GitManager::statusRunFinished, &settle, &QEventLoop::quit);
    QTimer::singleShot(60000, &settle, &QEventLoop::quit);
    settle.exec();

    int runs = 0;
    QObject::connect(&manager, &GitManager::statusRunFinished, [&runs] { ++runs; });
    double cpu = 0, seconds = 0;
    for (auto _ : state) {
        const int before = runs;
        const double cpuBefore = childCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        int saves = 0;
        QTimer saver;
        QObject::connect(&saver, &QTimer::timeout, [&] {
            QSaveFile file(repo + QStringLiteral("/notes.txt"));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::number(++saves));
            file.commit();
        });
        saver.start(50);
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        saver.stop();
        cpu += childCpuSeconds() - cpuBefore;
        seconds += elapsed.elapsed() / 1000.0;
        state.counters["status_runs"] = double(runs - before);
    }
    state.counters["runs_per_s"] =
        seconds > 0 ? state.counters["status_runs"] / (seconds / double(state.iterations())) : 0;
    state.counters["git_core_share"] = seconds > 0 ? cpu / seconds : 0;
}

BENCHMARK(BM_BareStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StatusRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StatusRefreshOverBareStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(BM_StageListing5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AutosaveByRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The grant lines of the stage listing would drown the results.
    QLoggingCategory::setFilterRules(QStringLiteral("tessarine.git*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_large.reset();
    g_changes.reset();
    return 0;
}
