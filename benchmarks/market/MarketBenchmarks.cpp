// What one system sample costs: every figure read and computed, as the strip does every 2 s (and
// the popover again while open). Against this machine's /proc and /sys, and against a fixture tree
// of an Intel machine with sensors.

#include "platform/clock/Clock.h"
#include "platform/systemstats/SystemStatsSource.h"
#include "widgets/market/SystemStatsProvider.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using tessarine::platform::ProcSystemStatsSource;
using tessarine::widgets::market::SystemStatsProvider;

void sample(benchmark::State& state, ProcSystemStatsSource& source)
{
    // A period passes between samples, as on the strip: the sampler reads nothing again within one.
    tessarine::platform::FakeClock clock;
    SystemStatsProvider provider(source, clock);
    for (auto _ : state) {
        clock.advanceMs(SystemStatsProvider::kSamplePeriod.count());
        provider.sampleStats();
        benchmark::DoNotOptimize(provider.stats());
    }
}

void BM_SampleThisMachine(benchmark::State& state)
{
    ProcSystemStatsSource source(QStringLiteral("/proc"), QStringLiteral("/sys"));
    sample(state, source);
}
BENCHMARK(BM_SampleThisMachine);

void BM_SampleIntelFixture(benchmark::State& state)
{
    ProcSystemStatsSource source(QStringLiteral(TESSARINE_SOURCE_DIR "/tests/data/systemstats/intel/proc"),
                                 QStringLiteral(TESSARINE_SOURCE_DIR "/tests/data/systemstats/intel/sys"), 4096);
    sample(state, source);
}
BENCHMARK(BM_SampleIntelFixture);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
