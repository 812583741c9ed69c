// The Files popover's work on large inputs. "Listing" opens the popover content for a Documents
// folder of 20,000 entries and measures the main thread until the row is built (the listing, its
// sort and the 20 cells). "Previews" opens it over 20 large JPEGs (4000 x 3000) and measures the time
// until every cell shows its picture; peak memory is the process's highest resident size.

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

void BM_PopoverListingOf20000Entries(benchmark::State& state)
{
    Home home;
    for (int i = 0; i < 20'000; ++i) {
        QFile file(home.documents() + QStringLiteral("/entry-%1.txt").arg(i));
        file.open(QIODevice::WriteOnly);
        file.close();
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000 + (i * 7919) % 20'000),
                         QFileDevice::FileModificationTime);
    }
    qsizetype shown = 0;
    for (auto _ : state) {
        QuickFilesPopoverContent content({home.quickFiles, home.store, *home.defaults}, QuickFileFolder::documents, [] {});
        shown = content.items().size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["cells"] = double(shown);
    reportPeakMemory(state);
}
BENCHMARK(BM_PopoverListingOf20000Entries)->Unit(benchmark::kMillisecond);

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
        QuickFilesPopoverContent content({home.quickFiles, home.store, *home.defaults}, QuickFileFolder::documents, [] {});
        const QList<FolderItemGridCell*> cells = content.section()->cells();
        QElapsedTimer waited;
        waited.start();
        while (!std::all_of(cells.begin(), cells.end(), [](FolderItemGridCell* cell) { return cell->hasPreviewImage(); })
               && waited.elapsed() < 60'000)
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
