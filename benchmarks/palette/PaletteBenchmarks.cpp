// The palette's work per keystroke and its file index scan.
// "Keystrokes" types sequences one character at a time with the file index full (5,000 kept of
// 100,000 files) and 2,000 installed applications, and reports the time from the text change to the
// rows being ready: p50, p99 and max per keystroke; then pastes a log's lines as the field holds them
// (its 8,192 characters) and reports the time to the rows, paste_ms.
// "Scan" indexes three roots of 15,000 files and one of 200,000 and reports wall and CPU time, the
// time to the first progress snapshot, the snapshots taken, the main-thread time per publish and the
// peak resident size.

#include "support/SourceCatalogue.h"
#include "palette/AppLaunchHistoryStore.h"
#include "palette/CurrencyRatesStore.h"
#include "palette/FileSearchCommands.h"
#include "palette/FileSearchIndexStore.h"
#include "palette/InstalledAppCommands.h"
#include "palette/InstalledAppsIndexStore.h"
#include "palette/QuickCommandCatalogue.h"
#include "palette/QuickCommandsTempOverridesStore.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/FocusGroupManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/resource.h>
#include <sys/time.h>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// On Linux ru_maxrss is in KiB, hence the division: 204800 becomes 200 MiB. It is the highest the
// process has reached and never falls, so a benchmark that runs second also carries the peak of
// the first.
void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

const QStringList kWords{"invoice", "report", "budget", "photo", "notes", "draft", "summary", "plan", "scan", "letter"};
const QStringList kExtensions{"pdf", "png", "jpg", "docx", "xlsx", "txt", "md", "zip", "csv", "pptx"};

// `count` empty files spread over nested folders, each with its own modification time.
void makeTree(const QString& root, int count)
{
    for (int i = 0; i < count; ++i) {
        // 50 and 7 share no factor, so the pairs of folder numbers repeat only after 350 files:
        // file 351 goes to d1/e1, as file 1 did. The first 350 files therefore visit each folder
        // once, and only they need to make it.
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(i % 50).arg(i % 7);
        if (i < 350)
            QDir().mkpath(folder);
        // The word changes with every file and the extension with every third, so a word is not
        // tied to one extension. File 12 is "budget 12.xlsx": word 12 % 10 = 2, extension 12 / 3 %
        // 10 = 4. The number keeps the names distinct.
        const QString path = folder
                             + QStringLiteral("/%1 %2.%3")
                                   .arg(kWords[i % kWords.size()])
                                   .arg(i)
                                   .arg(kExtensions[(i / 3) % kExtensions.size()]);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.close();
        // Set once the file exists, one second later for each file, so the highest number is the
        // newest and no two files of a tree tie.
        const timeval times[2] = {{1700000000 + i, 0}, {1700000000 + i, 0}};
        ::utimes(QFile::encodeName(path).constData(), times);
    }
}

// Turns the event loop until the store is done. There is no time limit: a store that stays busy
// keeps the benchmark here.
void waitIdle(const std::function<bool()>& busy)
{
    while (busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Keystrokes(benchmark::State& state)
{
    QTemporaryDir root;
    makeTree(root.path(), 100000);
    platform::FakeClock clock;
    FileSearchIndexStore files([&] { return QList<QUrl>{QUrl::fromLocalFile(root.path())}; }, clock);
    files.startIndexing();
    // Typing must not begin on a half-filled index, or early samples would be measured against
    // fewer files than later ones.
    waitIdle([&] { return files.isIndexing(); });

    auto defaults = platform::UserDefaults::inMemory();
    AppLaunchHistoryStore history(*defaults);
    QList<platform::DesktopEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        platform::DesktopEntry entry;
        entry.id = QStringLiteral("org.example.App%1").arg(i);
        entry.name = kWords[i % kWords.size()] + QStringLiteral(" Studio %1").arg(i);
        entry.type = QStringLiteral("Application");
        entry.filePath = QStringLiteral("/usr/share/applications/") + entry.id + QStringLiteral(".desktop");
        entries.append(entry);
    }
    InstalledAppsIndexStore apps([entries] { return entries; }, history, clock);
    apps.startIndexing();
    waitIdle([&] { return apps.isIndexing(); });

    platform::NotificationCenter notifications;
    settings::FocusGroupManager groups(*defaults, notifications);
    QuickCommandsTempOverridesStore overrides(&notifications);
    platform::HttpClient http;
    CurrencyRatesStore currency(http, clock, QUrl(QStringLiteral("http://127.0.0.1:9")));
    // Rates are put in by hand, so the currency sequence has figures without a reply from the
    // network. EGP and ERN both begin with the e that sequence ends on.
    currency.applyRates({{QStringLiteral("USD"), 1.1},
                         {QStringLiteral("GBP"), 0.85},
                         {QStringLiteral("EGP"), 40},
                         {QStringLiteral("ERN"), 18}});
    PaletteServices services;
    services.focusGroups = &groups;
    services.useFocusGroups = [] { return true; };
    services.overrides = &overrides;
    services.currency = &currency;
    // These callbacks hold the stores by reference, so the stores are declared before the
    // catalogue and outlive it.
    services.fileSearchCommands = [&](const QString& text) { return fileSearchCommands(files, text, {}); };
    services.installedAppCommands = [&](const QString& text) {
        return installedAppCommands(apps, history, nullptr, text);
    };
    QuickCommandCatalogue catalogue(services);

    const QStringList sequences{"invoice", "a fi", "hide w", "250 gbp to e"};
    std::vector<double> samples;
    for (auto _ : state) {
        // Each pass starts afresh, so the percentiles describe the last pass alone. Every prefix
        // is one sample: 7 + 4 + 6 + 12 = 29.
        samples.clear();
        for (const QString& sequence : sequences) {
            for (qsizetype length = 1; length <= sequence.size(); ++length) {
                QElapsedTimer timer;
                timer.start();
                catalogue.setQuery(sequence.left(length));
                benchmark::DoNotOptimize(catalogue.filteredCommands());
                samples.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
    }
    // What a paste of a long log leaves in the field: as many characters as it holds.
    QString pasted;
    for (int line = 0; pasted.size() < 8192; ++line)
        pasted += QStringLiteral("line %1 of a log the user copied whole by mistake ").arg(line);
    pasted.truncate(8192);
    double pasteMs = 0;
    for (int round = 0; round < 3; ++round) {
        // Emptying the query and reading its rows before the timer starts makes each paste a
        // change from an empty field and keeps the cost of clearing out of the figure.
        catalogue.setQuery({});
        catalogue.filteredCommands();
        QElapsedTimer timer;
        timer.start();
        // The middle round puts two characters in front and takes 8,190 of the log, so it too is
        // 8,192 long. The slowest of the three rounds is reported.
        catalogue.setQuery(round == 1 ? QStringLiteral("a ") + pasted.left(8190) : pasted);
        benchmark::DoNotOptimize(catalogue.filteredCommands());
        pasteMs = std::max(pasteMs, timer.nsecsElapsed() / 1e6);
    }
    state.counters["paste_ms"] = pasteMs;
    std::sort(samples.begin(), samples.end());
    // Reads the sorted samples by rank: with 29 of them, 0.5 gives 14.5, cut to index 14, and 0.99
    // gives 28.71, cut to index 28, the last. The min keeps a q of 1 inside the array.
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = samples.back();
    state.counters["files_kept"] = double(files.files().size());
    reportPeakMemory(state);
}

void Scan(benchmark::State& state)
{
    QTemporaryDir base;
    QList<QUrl> roots;
    for (int r = 0; r < 4; ++r) {
        const QString root = base.path() + QStringLiteral("/root%1").arg(r);
        QDir().mkpath(root);
        makeTree(root, r == 3 ? 200000 : 15000);
        roots.append(QUrl::fromLocalFile(root));
    }
    platform::FakeClock clock;
    for (auto _ : state) {
        FileSearchIndexStore store([&] { return roots; }, clock);
        int publishes = 0;
        qint64 publishNs = 0;
        qint64 firstSnapshotMs = -1;
        QElapsedTimer wall;
        // With the store as context the slot runs in the store's thread, the one that turns the
        // loop below, so the plain counters need no lock.
        QObject::connect(&store, &FileSearchIndexStore::filesChanged, &store, [&] {
            ++publishes;
            if (firstSnapshotMs < 0)
                firstSnapshotMs = wall.elapsed();
        });
        const double cpuBefore = cpuSeconds();
        // The timer has to run before indexing starts, because the slot reads it at the first
        // snapshot.
        wall.start();
        store.startIndexing();
        while (store.isIndexing()) {
            // Only the slices that published count: the rest is the loop waiting.
            const int before = publishes;
            QElapsedTimer slice;
            slice.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (publishes != before)
                publishNs += slice.nsecsElapsed();
        }
        state.counters["wall_s"] = wall.elapsed() / 1000.0;
        state.counters["cpu_s"] = cpuSeconds() - cpuBefore;
        state.counters["first_snapshot_ms"] = double(firstSnapshotMs);
        state.counters["publishes"] = publishes;
        // 12,000,000 ns over 4 publishes is 3 ms each; a scan without publishes reports 0 instead
        // of dividing by zero.
        state.counters["main_thread_ms_per_publish"] = publishes ? publishNs / 1e6 / publishes : 0.0;
        state.counters["files_kept"] = double(store.files().size());
    }
    reportPeakMemory(state);
}

// A fixed count keeps the library from choosing its own number of repeats, which for a scan of
// 245,000 files would take long.
BENCHMARK(Keystrokes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Scan)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    tessarine::testing::addSourceCatalogueRows();
    // Qt picks its platform plugin while QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
