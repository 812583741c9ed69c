// What asking a picture file's size costs: the picture kit's answer beside the toolkit's own reader on
// the file and beside reading the file whole into memory first, on the same files: a camera's photo
// (6000 x 4000 JPEG at a camera's finest quality, about 20 MB) and a large PNG (3000 x 2000 of noise,
// about 18 MB). bytes_read is what one answer read from the file, from the thread's own I/O count.
#include "platform/files/BoundedFile.h"
#include "strip/ImageHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessarine;

namespace {

// What this thread has read from files so far, by the kernel's count.
qint64 threadBytesRead()
{
    const QByteArray io =
        platform::readRegularFile(QStringLiteral("/proc/thread-self/io"), 4096).value_or(QByteArray());
    const qsizetype from = io.indexOf("rchar:") + 6;
    return from < 6 ? 0 : io.mid(from, io.indexOf('\n', from) - from).trimmed().toLongLong();
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(78);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0x3f3f3fu) | quint32(0x6040a0 + x / 40);
    }
    return image;
}

struct Pictures {
    QTemporaryDir folder;
    QString jpeg;
    QString png;
    Pictures()
    {
        jpeg = folder.filePath(QStringLiteral("camera.jpg"));
        png = folder.filePath(QStringLiteral("large.png"));
        noise(6000, 4000).save(jpeg, "JPEG", 95);
        noise(3000, 2000).save(png, "PNG", 90);
    }
};

const Pictures& pictures()
{
    static const Pictures made;
    return made;
}

const QString& pathOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? pictures().jpeg : pictures().png;
}

template <typename Answer>
void measure(benchmark::State& state, Answer answer)
{
    const QString& path = pathOf(state);
    state.SetLabel(QFile(path).size() > 0 ? (state.range(0) == 0 ? "camera JPEG" : "large PNG") : "no picture");
    qint64 read = 0;
    for (auto _ : state) {
        const qint64 before = threadBytesRead();
        const QSize size = answer(path);
        read += threadBytesRead() - before;
        if (!size.isValid())
            state.SkipWithError("no size");
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes_read"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
}

void BM_KitPictureSize(benchmark::State& state)
{
    measure(state, [](const QString& path) { return strip::pictureSize(strip::PictureSource::file(path)); });
}
BENCHMARK(BM_KitPictureSize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ToolkitReaderOnTheFile(benchmark::State& state)
{
    measure(state, [](const QString& path) { return QImageReader(path).size(); });
}
BENCHMARK(BM_ToolkitReaderOnTheFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WholeFileReadThenSized(benchmark::State& state)
{
    measure(state, [](const QString& path) {
        auto bytes = platform::readRegularFile(path, strip::kMaxPictureBytes);
        if (!bytes)
            return QSize();
        QBuffer buffer(&*bytes);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader(&buffer).size();
    });
}
BENCHMARK(BM_WholeFileReadThenSized)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    pictures();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
