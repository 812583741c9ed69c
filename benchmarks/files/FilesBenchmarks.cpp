// The Files popover's work on large inputs. "Listing" opens the popover content for a Downloads-like
// folder of 100,000 entries, once as the program does it now (the newest entries kept while a worker
// reads the folder) and once as the peer it replaced does it (every entry read into memory and
// sorted on the main thread, QDir's way); for each it reports the longest stall of the main thread
// (a 1 ms probe timer's largest gap), the time until the row is listed and the process's peak
// memory. Run each alone (--benchmark_filter) so the peak belongs to it. "Previews" opens the
// popover over 20 large JPEGs (4000 x 3000) and measures the time until every cell shows its picture.

#include "widgets/files/FolderItemGridCell.h"
#include "widgets/files/QuickFilesPopoverContent.h"
#include "widgets/files/QuickFilesViews.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <sys/resource.h>

using namespace tessarine;
using namespace tessarine::widgets::files;

namespace {

void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

struct Home {
    Home()
    {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
        QDir().mkpath(dir.path() + QStringLiteral("/Documents"));
    }
    QString documents() const { return dir.path() + QStringLiteral("/Documents"); }
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    QuickFilesStore quickFiles{*defaults, store};
};

constexpr int kLargeFolder = 100'000;

void fillLargeFolder(const Home& home)
{
    for (int i = 0; i < kLargeFolder; ++i) {
        QFile file(home.documents() + QStringLiteral("/entry-%1.txt").arg(i));
        file.open(QIODevice::WriteOnly);
        file.close();
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000 + (qint64(i) * 7919) % kLargeFolder),
                         QFileDevice::FileModificationTime);
    }
}

// The main thread's longest gap between two turns of its event loop while it runs.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_since.start();
        m_timer.start();
    }
    void tick() { m_longest = std::max(m_longest, m_since.restart()); }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// The peer: how the popover listed a folder before, every entry's QFileInfo held and sorted at once.
QList<QuickFileItem> listEveryEntry(const QString& path, qint64 count)
{
    QList<QuickFileItem> items;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        items.append({QUrl::fromLocalFile(entry.filePath()), QUrl::fromLocalFile(entry.filePath()), entry.fileName(),
                      entry.isDir(), entry.lastModified(), entry.birthTime()});
    std::stable_sort(items.begin(), items.end(),
                     [](const QuickFileItem& a, const QuickFileItem& b) { return a.dateModified > b.dateModified; });
    items.resize(std::min<qsizetype>(items.size(), count));
    return items;
}

void BM_ListingPeer_EveryEntrySortedOnTheMainThread(benchmark::State& state)
{
    Home home;
    fillLargeFolder(home);
    qint64 stall = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        StallProbe probe;
        QElapsedTimer listed;
        listed.start();
        // Run inside a turn of the event loop, as the popover's construction was.
        QTimer::singleShot(0, [&] { shown = listEveryEntry(home.documents(), home.quickFiles.itemCount()).size(); });
        while (shown == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["until_listed_ms"] = double(listed.elapsed());
        QCoreApplication::processEvents();
        stall = std::max(stall, probe.longest());
        shown = 0;
    }
    state.counters["longest_stall_ms"] = double(stall);
    reportPeakMemory(state);
}
BENCHMARK(BM_ListingPeer_EveryEntrySortedOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PopoverListingOf100000Entries(benchmark::State& state)
{
    Home home;
    fillLargeFolder(home);
    qint64 stall = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        StallProbe probe;
        QElapsedTimer listed;
        listed.start();
        QuickFilesPopoverContent content({home.quickFiles, home.store, *home.defaults}, QuickFileFolder::documents,
                                         [] {});
        while (!content.isLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["until_listed_ms"] = double(listed.elapsed());
        QCoreApplication::processEvents();
        stall = std::max(stall, probe.longest());
        shown = content.items().size();
    }
    state.counters["cells"] = double(shown);
    state.counters["longest_stall_ms"] = double(stall);
    reportPeakMemory(state);
}
BENCHMARK(BM_PopoverListingOf100000Entries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PreviewsOf20LargeJpegs(benchmark::State& state)
{
    Home home;
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    for (int i = 0; i < 20; ++i)
        photo.save(home.documents() + QStringLiteral("/photo-%1.jpg").arg(i), "JPEG", 85);
    for (auto _ : state) {
        QuickFilesPopoverContent content({home.quickFiles, home.store, *home.defaults}, QuickFileFolder::documents,
                                         [] {});
        QElapsedTimer waited;
        waited.start();
        while (!content.isLoaded() && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QList<FolderItemGridCell*> cells = content.section()->cells();
        while (!std::all_of(cells.begin(), cells.end(), [](FolderItemGridCell* cell) {
            return cell->hasPreviewImage();
        }) && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_PreviewsOf20LargeJpegs)->Unit(benchmark::kMillisecond)->UseRealTime();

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
