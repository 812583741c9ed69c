// How the preferences file copes with bursts of sets and with a large file.

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using tessarine::platform::FilePreferencesStorage;
using tessarine::platform::UserDefaults;

namespace {

// 10,000 sets of mixed kinds, then the one write they coalesce into.
void BM_TenThousandSetsAndOneFlush(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/preferences.json");
    QStringList keys;
    for (int i = 0; i < 10000; ++i)
        keys.append(QStringLiteral("bench.key.%1").arg(i));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        auto defaults = std::make_unique<UserDefaults>(std::make_unique<FilePreferencesStorage>(path));
        state.ResumeTiming();

        for (int i = 0; i < keys.size(); ++i) {
            switch (i % 3) {
            case 0:
                defaults->setInteger(keys.at(i), i);
                break;
            case 1:
                defaults->setDouble(keys.at(i), i * 0.5);
                break;
            default:
                defaults->setString(keys.at(i), keys.at(i));
                break;
            }
        }
        if (!defaults->flush())
            state.SkipWithError("flush failed");

        state.PauseTiming();
        QCoreApplication::processEvents(); // drop the queued write, which now finds nothing to do
        defaults.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_TenThousandSetsAndOneFlush)->Unit(benchmark::kMillisecond);

// Loading a file of about 1 MB: many strings, numbers, and some nested lists.
void BM_LoadOneMegabyteFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/preferences.json");
    {
        UserDefaults defaults(std::make_unique<FilePreferencesStorage>(path));
        int i = 0;
        while (true) {
            defaults.setString(QStringLiteral("text.%1").arg(i), QString(120, QChar(u'a' + i % 26)));
            defaults.setInteger(QStringLiteral("int.%1").arg(i), qint64(i) * 1000003);
            defaults.setDouble(QStringLiteral("double.%1").arg(i), i / 7.0);
            if (i % 50 == 0)
                defaults.setArray(QStringLiteral("list.%1").arg(i),
                                  {QStringLiteral("a"), qint64(i), QByteArray(32, 'x')});
            ++i;
            if (i % 500 == 0) {
                defaults.flush();
                if (QFileInfo(path).size() >= 1024 * 1024)
                    break;
            }
        }
    }
    const qint64 size = QFileInfo(path).size();
    for (auto _ : state) {
        FilePreferencesStorage storage(path);
        const QVariantMap values = storage.load();
        benchmark::DoNotOptimize(values);
        if (values.isEmpty())
            state.SkipWithError("nothing loaded");
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_LoadOneMegabyteFile)->Unit(benchmark::kMillisecond);

// Large files of the program's own shape: contact pictures (256-pixel JPEGs, about 60 KB each, kept
// as Base64 inside one JSON value), fifty long notes and some hundreds of small settings. The picture
// count is what sets the size; the sizes below are a heavy honest user (8 MB), the read bound (30 MB),
// and the 60 MB file that used to be read.
void writeLargePreferences(const QString& path, qint64 targetBytes)
{
    QRandomGenerator random(42);
    QJsonObject avatars;
    const qint64 pictures = targetBytes / (60 * 1024 * 4 / 3 * 4 / 3);
    for (qint64 i = 0; i < pictures; ++i) {
        QByteArray jpeg(60 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(jpeg.data()), jpeg.size() / 4);
        avatars.insert(QStringLiteral("contact-%1").arg(i), QString::fromLatin1(jpeg.toBase64()));
    }
    QVariantMap values;
    values.insert(QStringLiteral("tessarine.contactCustomAvatars"),
                  QJsonDocument(avatars).toJson(QJsonDocument::Compact));
    for (int i = 0; i < 50; ++i)
        values.insert(QStringLiteral("note.%1").arg(i), QString(2000, QChar(u'a' + i % 26)));
    for (int i = 0; i < 500; ++i)
        values.insert(QStringLiteral("setting.%1").arg(i), qint64(i));
    // Written as the store writes it, but past the bound it now keeps its own writes under.
    QJsonObject entries;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.insert(it.key(), FilePreferencesStorage::encodeValue(it.value()));
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("vantorel.Tessarine.preferences")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("values"), entries}};
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// A memory figure of this process from /proc/self/status, in MB: "VmHWM" is the peak since the last
// reset (Linux resets it when 5 is written to clear_refs), "VmRSS" what it holds now.
double statusMegabytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The start: the store reads the file before anything shows. Reports the memory the read took at its
// peak above what the process held before.
void BM_StartWithLargeFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString master = dir.path() + QStringLiteral("/master.json");
    const QString path = dir.path() + QStringLiteral("/preferences.json");
    writeLargePreferences(master, state.range(0) << 20);
    const qint64 size = QFileInfo(master).size();
    double peakAbove = 0;
    bool loaded = true;
    for (auto _ : state) {
        state.PauseTiming();
        // A file kept aside by the last start is put back, so every start meets it.
        QFile::remove(path);
        QFile::copy(master, path);
        const double before = statusMegabytes("VmRSS");
        resetPeak();
        state.ResumeTiming();
        auto defaults = std::make_unique<UserDefaults>(std::make_unique<FilePreferencesStorage>(path));
        state.PauseTiming();
        peakAbove = std::max(peakAbove, statusMegabytes("VmHWM") - before);
        loaded = loaded && defaults->contains(QStringLiteral("setting.1"));
        defaults.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(size) / (1 << 20);
    state.counters["peak_MB_above_start"] = peakAbove;
    // 0 when the file was kept aside unread, as one past the bound is.
    state.counters["values_loaded"] = loaded ? 1 : 0;
}
BENCHMARK(BM_StartWithLargeFile)->Arg(8)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

// One change with a large file: the time the main thread is held (the set and the event-loop turn
// that writes it), then, untimed, until the file holds the change.
void BM_StallAtChangeWithLargeFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/preferences.json");
    writeLargePreferences(path, state.range(0) << 20);
    UserDefaults defaults(std::make_unique<FilePreferencesStorage>(path));
    QElapsedTimer written;
    double writeMs = 0;
    qint64 i = 0;
    for (auto _ : state) {
        defaults.setInteger(QStringLiteral("setting.1"), ++i);
        QCoreApplication::processEvents();
        state.PauseTiming();
        written.start();
        while (defaults.hasPendingWrite())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        writeMs = std::max(writeMs, double(written.elapsed()));
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["values_loaded"] = defaults.contains(QStringLiteral("note.1")) ? 1 : 0;
    state.counters["write_done_after_ms"] = writeMs;
}
BENCHMARK(BM_StallAtChangeWithLargeFile)->Arg(8)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
