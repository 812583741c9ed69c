// Costs of the clipboard history and the emoji gallery: one idle poll, the memory twenty large image
// entries hold, building the emoji catalogue, one gallery evaluation and one search keystroke.
#include "platform/clipboard/Pasteboard.h"
#include "platform/clock/Clock.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/EmojiCatalogue.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace tessarine;

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// The benchmarks call the poll themselves; nothing runs on a timer.
platform::DelayScheduler noTimers()
{
    return [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
}

// A poll while nothing changed: the work the 0.1 s timer does all day.
void BM_ClipboardIdlePoll(benchmark::State& state)
{
    platform::MemoryPasteboard board;
    board.setContents(platform::pasteboard::stringContents(QStringLiteral("resting")));
    platform::FakeClock clock;
    widgets::desk::ClipboardManager manager(board, clock, noTimers());
    for (auto _ : state)
        manager.checkForChanges();
}
BENCHMARK(BM_ClipboardIdlePoll);

// Twenty screenshots of 2560 x 1600 with noise (PNG that does not compress away), copied one by one.
void BM_ClipboardTwentyLargeImages(benchmark::State& state)
{
    QList<QByteArray> pngs;
    for (int i = 0; i < 20; ++i) {
        QImage image(2560, 1600, QImage::Format_RGB32);
        auto* bits = reinterpret_cast<quint32*>(image.bits());
        QRandomGenerator random(i + 1);
        for (qsizetype p = 0; p < image.sizeInBytes() / 4; p += 7)
            bits[p] = random.generate();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.append(png);
    }
    for (auto _ : state) {
        const qint64 before = residentBytes();
        platform::MemoryPasteboard board;
        platform::FakeClock clock;
        widgets::desk::ClipboardManager manager(board, clock, noTimers());
        qint64 kept = 0;
        for (const QByteArray& png : pngs) {
            auto data = std::make_unique<QMimeData>();
            // A fresh copy, as bytes read from another program would be.
            data->setData(platform::pasteboard::kPngType, QByteArray(png.constData(), png.size()));
            board.setContents(std::move(data));
            manager.checkForChanges();
        }
        for (const auto& item : manager.items())
            kept += item.imageData ? item.imageData->size() : 0;
        state.counters["entries"] = double(manager.items().size());
        state.counters["image_MB"] = double(kept) / (1024.0 * 1024.0);
        state.counters["rss_growth_MB"] = double(residentBytes() - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ClipboardTwentyLargeImages)->Iterations(1)->Unit(benchmark::kMillisecond);

// The catalogue is built once per process; this measures what that first use costs.
void BM_EmojiCatalogueBuild(benchmark::State& state)
{
    for (auto _ : state) {
        const auto& catalogue = widgets::desk::emojiCatalogue();
        benchmark::DoNotOptimize(catalogue.size());
        state.counters["entries"] = double(catalogue.size());
    }
}
BENCHMARK(BM_EmojiCatalogueBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

const QStringList& someRecents()
{
    static const QStringList recents = {QStringLiteral("\U0001F44D"),           QStringLiteral("\U0001F600"),
                                        QStringLiteral("\U0001F525"),           QStringLiteral("\U0001F389"),
                                        QStringLiteral("\U0001F44B\U0001F3FD"), QStringLiteral("\u2705")};
    return recents;
}

void BM_EmojiGalleryEvaluation(benchmark::State& state)
{
    widgets::desk::emojiCatalogue();
    for (auto _ : state) {
        const auto sections = widgets::desk::gallerySections(someRecents(), 20, QStringLiteral("1F3FD"));
        benchmark::DoNotOptimize(sections.all.size());
    }
}
BENCHMARK(BM_EmojiGalleryEvaluation)->Unit(benchmark::kMicrosecond);

// A keystroke re-evaluates the lists and filters them by the new query.
void BM_EmojiSearchKeystroke(benchmark::State& state)
{
    widgets::desk::emojiCatalogue();
    for (auto _ : state) {
        const auto sections = widgets::desk::gallerySections(someRecents(), 20, std::nullopt);
        const auto results = widgets::desk::emojiSearchResults(sections, QStringLiteral("hea"));
        benchmark::DoNotOptimize(results.size());
    }
}
BENCHMARK(BM_EmojiSearchKeystroke)->Unit(benchmark::kMicrosecond);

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
