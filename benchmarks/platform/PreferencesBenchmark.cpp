// How the preferences file copes with bursts of sets and with a large file.

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
                defaults.setArray(QStringLiteral("list.%1").arg(i), {QStringLiteral("a"), qint64(i), QByteArray(32, 'x')});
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
