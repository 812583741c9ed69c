#include "widgets/market/SystemStatsProvider.h"

#include "platform/clock/Clock.h"
#include "platform/systemstats/SystemStatsSource.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace tessarine::widgets::market {
namespace {

using platform::CpuTicks;
using platform::ProcSystemStatsSource;
using platform::ThermalState;

const QString kData = QStringLiteral(TESSARINE_TEST_DATA_DIR "/systemstats/");
constexpr std::uint64_t kPage = 4096;

// Every fixture shares /proc: 16,000,000 kB in all, 10,000,000 of them available (free, or cache the
// kernel gives back), so 6,000,000 in use, although active + inactive + wired come to 10,100,000.
constexpr std::uint64_t kUsedBytes = (16000000 - 10000000) / 4 * kPage;
constexpr std::uint64_t kTotalBytes = 16000000 / 4 * kPage;
constexpr std::uint64_t kBytesIn = 1000000 + 3145728000ull;
constexpr std::uint64_t kBytesOut = 1000000 + 52428800ull;

// A writable copy of a fixture machine, so a test can break one file of it.
class MachineCopy {
public:
    explicit MachineCopy(const QString& machine)
    {
        const QString from = kData + machine;
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString to = m_dir.path() + file.mid(from.size());
            QDir().mkpath(QFileInfo(to).path());
            write(to.mid(m_dir.path().size() + 1), [&] {
                QFile in(file);
                return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
            }());
        }
    }
    QString proc() const { return m_dir.path() + QStringLiteral("/proc"); }
    QString sys() const { return m_dir.path() + QStringLiteral("/sys"); }
    void write(const QString& relative, const QByteArray& text)
    {
        QFile file(m_dir.path() + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void remove(const QString& relative)
    {
        const QString path = m_dir.path() + u'/' + relative;
        ASSERT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }

private:
    QTemporaryDir m_dir;
};

TEST(SystemStatsFixtures, IntelAmdAndSensorlessMachines)
{
    const struct {
        const char* machine;
        std::optional<double> temperature;
        ThermalState thermal;
    } cases[] = {
        // coretemp's package sensor wins over the acpitz one found first; the package zone sits between
        // its passive point less 10 degrees and the passive point.
        {"intel", 52.25, ThermalState::fair},
        // k10temp's Tctl; the nvme sensor before it is not a candidate.
        {"amd", 61.375, ThermalState::nominal},
        {"nosensors", std::nullopt, ThermalState::nominal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        ProcSystemStatsSource source(kData + c.machine + QStringLiteral("/proc"),
                                     kData + c.machine + QStringLiteral("/sys"), kPage);
        SystemStatsProvider provider(source);
        provider.sampleStats();
        const SystemStats& s = provider.stats();
        EXPECT_EQ(s.cpuUsage, 0); // the first reading only stores the counters
        EXPECT_EQ(provider.lastCpuInfo(), (CpuTicks{3000, 1000, 5000, 1000}));
        EXPECT_EQ(s.memoryUsed, kUsedBytes);
        EXPECT_EQ(s.memoryTotal, kTotalBytes);
        EXPECT_DOUBLE_EQ(s.memoryUsagePercent, 100.0 * kUsedBytes / kTotalBytes);
        EXPECT_EQ(s.networkBytesIn, kBytesIn); // loopback included
        EXPECT_EQ(s.networkBytesOut, kBytesOut);
        EXPECT_EQ(s.temperatureCelsius, c.temperature);
        EXPECT_EQ(s.thermalState, static_cast<int>(c.thermal));
    }
}

TEST(SystemStatsFixtures, EachFigureFailsAlone)
{
    const struct {
        const char* what;
        const char* path;
        const char* content; // null: the file is removed
    } cases[] = {
        {"no /proc/stat", "proc/stat", nullptr},
        {"garbled /proc/stat", "proc/stat", "cpu  12 x 3 4\n"},
        {"no /proc/meminfo", "proc/meminfo", nullptr},
        {"meminfo without MemFree", "proc/meminfo", "Active: 10 kB\nInactive: 10 kB\n"},
        {"no /proc/net/dev", "proc/net/dev", nullptr},
        {"net/dev without its header", "proc/net/dev", "lo: 1 2 3 4 5 6 7 8 9 10\n"},
        {"no sensors", "sys", nullptr},
        {"sensor out of range", "sys/class/hwmon/hwmon2/temp2_input", "150000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineCopy machine(QStringLiteral("intel"));
        if (c.content)
            machine.write(QString::fromLatin1(c.path), c.content);
        else
            machine.remove(QString::fromLatin1(c.path));
        ProcSystemStatsSource source(machine.proc(), machine.sys(), kPage);
        SystemStatsProvider provider(source);
        provider.sampleStats();
        const SystemStats& s = provider.stats();
        const QByteArray path(c.path);
        EXPECT_EQ(provider.lastCpuInfo().has_value(), !path.startsWith("proc/stat"));
        EXPECT_EQ(s.memoryTotal, path.startsWith("proc/meminfo") ? 0 : kTotalBytes);
        EXPECT_EQ(s.memoryUsagePercent == 0, path.startsWith("proc/meminfo"));
        EXPECT_EQ(s.networkBytesIn, path.startsWith("proc/net") ? 0 : kBytesIn);
        if (path == "sys")
            EXPECT_FALSE(s.temperatureCelsius);
        else if (path.startsWith("sys/"))
            EXPECT_EQ(s.temperatureCelsius, 27.8); // the acpitz sensor answers next
        else
            EXPECT_EQ(s.temperatureCelsius, 52.25);
        EXPECT_EQ(s.thermalState, path == "sys" ? 0 : 1);
    }
}

// The sensors are found once; a later reading goes straight to them, and looks again only when the
// sensor it used stops answering.
TEST(SystemStatsFixtures, SensorsFoundOnceAndAgainWhenOneGoesAway)
{
    MachineCopy machine(QStringLiteral("intel"));
    ProcSystemStatsSource source(machine.proc(), machine.sys(), kPage);
    EXPECT_EQ(source.temperatureCelsius(), 52.25);
    const auto firstState = source.thermalState();

    // The next reading reads the same sensor's new value.
    machine.write(QStringLiteral("sys/class/hwmon/hwmon2/temp2_input"), "61000\n");
    EXPECT_EQ(source.temperatureCelsius(), 61.0);

    // The sensor in use goes away with its driver: the package's thermal zone answers at once.
    machine.remove(QStringLiteral("sys/class/hwmon"));
    EXPECT_EQ(source.temperatureCelsius(), 84.0);
    EXPECT_EQ(source.thermalState(), firstState);

    // Every thermal zone goes away: no temperature, a nominal state, nothing stale.
    machine.remove(QStringLiteral("sys/class/thermal"));
    EXPECT_FALSE(source.temperatureCelsius());
    EXPECT_EQ(source.thermalState(), ThermalState::nominal);
}

TEST(SystemStatsFixtures, CpuShareComesFromTheTicksBetweenReadings)
{
    MachineCopy machine(QStringLiteral("nosensors"));
    ProcSystemStatsSource source(machine.proc(), machine.sys(), kPage);
    platform::FakeClock clock;
    SystemStatsProvider provider(source, clock);
    auto nextTick = [&] {
        clock.advanceMs(SystemStatsProvider::kSamplePeriod.count());
        provider.sampleStats();
    };
    nextTick();
    // user +30, nice +10 (counted), system +6 and irq +4, idle +40 and iowait +10.
    machine.write(QStringLiteral("proc/stat"), "cpu  3030 1010 1006 5040 10 4 0 0 0 0\n");
    nextTick();
    EXPECT_DOUBLE_EQ(provider.stats().cpuUsage, 50);

    nextTick(); // unchanged counters: total 0
    EXPECT_EQ(provider.stats().cpuUsage, 0);

    // A failed read keeps the stored counters, so the next reading measures from the last good one.
    machine.write(QStringLiteral("proc/stat"), "intr 1\n");
    nextTick();
    EXPECT_EQ(provider.stats().cpuUsage, 0);
    EXPECT_EQ(provider.lastCpuInfo(), (CpuTicks{3030, 1010, 5050, 1010}));
    machine.write(QStringLiteral("proc/stat"), "cpu  3130 1010 1006 5040 10 4 0 0 0 0\n");
    nextTick();
    EXPECT_DOUBLE_EQ(provider.stats().cpuUsage, 100);
}

// A source that counts what is asked of it.
class CountingSource final : public platform::SystemStatsSource {
public:
    std::optional<CpuTicks> cpuLoadTicks() override
    {
        ++cpu;
        return CpuTicks{1, 1, 1, 1};
    }
    std::optional<platform::VmStatistics> vmStatistics() override
    {
        ++memory;
        return platform::VmStatistics{1, 1, 1, 1, 1, 8, 4};
    }
    std::uint64_t pageSize() override { return kPage; }
    std::optional<platform::NetworkTotals> networkTotals() override
    {
        ++network;
        return platform::NetworkTotals{5, 7};
    }
    ThermalState thermalState() override
    {
        ++thermal;
        return ThermalState::fair;
    }
    std::optional<double> temperatureCelsius() override
    {
        ++temperature;
        return sensor;
    }
    std::optional<double> sensor = 40.0;
    int cpu = 0, memory = 0, network = 0, thermal = 0, temperature = 0;
};

// A sample reads only what some view shows: the strip's cells, and everything the popover lists while
// it is open; the thermal state stands in for a temperature the machine lacks. With no view, all.
TEST(SystemStatsProviderFigures, ASampleReadsOnlyTheFiguresShown)
{
    const SystemFigures none{false, false, false, false, false};
    const SystemFigures cpuOnly{true, false, false, false, false};
    const SystemFigures network{false, false, true, false, false};
    const SystemFigures temperature{false, false, false, true, false};
    const SystemFigures popover{true, true, true, true, true};
    const struct {
        const char* what;
        std::vector<SystemFigures> viewers;
        bool sensor;
        int cpu, memory, network, thermal, temperature;
    } cases[] = {
        {"no view", {}, true, 1, 1, 1, 1, 1},
        {"CPU alone on the strip", {cpuOnly}, true, 1, 0, 0, 0, 0},
        {"download and upload", {network}, true, 0, 0, 1, 0, 0},
        {"temperature, with a sensor", {temperature}, true, 0, 0, 0, 0, 1},
        {"temperature, without a sensor", {temperature}, false, 0, 0, 0, 1, 1},
        {"no figure shown", {none}, true, 0, 0, 0, 0, 0},
        {"the strip's CPU and the open popover", {cpuOnly, popover}, true, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountingSource source;
        if (!c.sensor)
            source.sensor.reset();
        SystemStatsProvider provider(source);
        std::vector<std::unique_ptr<QObject>> views;
        for (const SystemFigures& figures : c.viewers) {
            views.push_back(std::make_unique<QObject>());
            provider.showFigures(views.back().get(), figures);
        }
        provider.sampleStats();
        EXPECT_EQ(source.cpu, c.cpu);
        EXPECT_EQ(source.memory, c.memory);
        EXPECT_EQ(source.network, c.network);
        EXPECT_EQ(source.thermal, c.thermal);
        EXPECT_EQ(source.temperature, c.temperature);
        EXPECT_EQ(provider.stats().networkBytesIn, c.network ? 5u : 0u);
    }

    // A view that goes no longer counts: the popover closed, the strip's CPU alone is read again.
    CountingSource source;
    platform::FakeClock clock;
    SystemStatsProvider provider(source, clock);
    QObject strip;
    provider.showFigures(&strip, cpuOnly);
    {
        QObject open;
        provider.showFigures(&open, popover);
        provider.sampleStats();
        EXPECT_EQ(source.memory, 1);
    }
    clock.advanceMs(SystemStatsProvider::kSamplePeriod.count());
    provider.sampleStats();
    EXPECT_EQ(source.cpu, 2);
    EXPECT_EQ(source.memory, 1);
}

// The files a sample reads stay open from one sample to the next, and a file longer than the first
// read (a machine with hundreds of network interfaces) is read whole. Of the thermal zones, only the
// temperatures and the trip points the state is judged by are opened (not a fan's active point).
TEST(SystemStatsFixtures, FilesStayOpenBetweenSamplesAndLongOnesAreReadWhole)
{
    MachineCopy machine(QStringLiteral("intel"));
    QByteArray netDev = "Inter-| Receive | Transmit\n face |bytes packets|bytes\n";
    for (int i = 0; i < 400; ++i)
        netDev += "  veth" + QByteArray::number(i) + ": 1000 1 0 0 0 0 0 0 10 1 0 0 0 0 0 0\n";
    ASSERT_GT(netDev.size(), 16 * 1024);
    machine.write(QStringLiteral("proc/net/dev"), netDev);
    const QString root = QFileInfo(machine.proc()).absolutePath() + u'/';
    const auto openFiles = [&] {
        QMap<QString, QString> files; // file, descriptor
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = fd.symLinkTarget();
            if (target.startsWith(root))
                files.insert(target.mid(root.size()), fd.fileName());
        }
        return files;
    };
    ProcSystemStatsSource source(machine.proc(), machine.sys(), kPage);
    platform::FakeClock clock;
    SystemStatsProvider provider(source, clock);
    provider.sampleStats();
    EXPECT_EQ(provider.stats().networkBytesIn, 400u * 1000u);
    EXPECT_EQ(provider.stats().networkBytesOut, 400u * 10u);
    EXPECT_EQ(provider.stats().thermalState, int(ThermalState::fair));
    const QMap<QString, QString> afterFirst = openFiles();
    EXPECT_EQ(afterFirst.keys(),
              (QStringList{QStringLiteral("proc/meminfo"), QStringLiteral("proc/net/dev"), QStringLiteral("proc/stat"),
                           QStringLiteral("sys/class/hwmon/hwmon2/temp2_input"),
                           QStringLiteral("sys/class/thermal/thermal_zone0/temp"),
                           QStringLiteral("sys/class/thermal/thermal_zone0/trip_point_0_temp"),
                           QStringLiteral("sys/class/thermal/thermal_zone1/temp"),
                           QStringLiteral("sys/class/thermal/thermal_zone1/trip_point_0_temp"),
                           QStringLiteral("sys/class/thermal/thermal_zone1/trip_point_1_temp")}));

    // What changes in place is read at the next sample, through the same open files: the package zone
    // reaches its passive point.
    machine.write(QStringLiteral("proc/stat"), "cpu  3030 1010 1006 5040 10 4 0 0 0 0\n");
    machine.write(QStringLiteral("sys/class/thermal/thermal_zone1/temp"), "95000\n");
    clock.advanceMs(SystemStatsProvider::kSamplePeriod.count());
    provider.sampleStats();
    EXPECT_DOUBLE_EQ(provider.stats().cpuUsage, 50);
    EXPECT_EQ(provider.stats().thermalState, int(ThermalState::serious));
    EXPECT_EQ(openFiles(), afterFirst);
}

// A kept file is read from its start through the descriptor it keeps: what changes in place, longer
// or shorter than before, is read whole at the next reading; a file that is missing, is a folder, or
// went away (for a sensor's file, which can) reads as nothing, and one that comes later is read then.
TEST(KeptFileReads, ChangesInPlaceAndFilesThatCannotBeRead)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/figures");
    auto put = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    auto replace = [&](const QByteArray& text) {
        QFile file(path + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
    };
    auto descriptorsOnIt = [&] {
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            count += fd.symLinkTarget().startsWith(path);
        return count;
    };
    const QByteArray longer(6000, 'x');
    enum class Step { put, replace, remove, folder };
    const struct {
        const char* what;
        bool mayVanish;
        std::vector<std::pair<Step, QByteArray>> steps;
        std::vector<std::optional<QByteArray>> reads; // one after each step
    } cases[] = {
        {"rewritten in place, longer than a page, then shorter",
         false,
         {{Step::put, "cpu 1\n"}, {Step::put, longer}, {Step::put, "cpu 2\n"}},
         {"cpu 1\n", longer, "cpu 2\n"}},
        {"missing at first, there later", false, {{Step::remove, {}}, {Step::put, "42\n"}}, {std::nullopt, "42\n"}},
        {"a folder where the file should be", false, {{Step::folder, {}}}, {std::nullopt}},
        {"a sensor's file replaced by a new one", true, {{Step::put, "1\n"}, {Step::replace, "2\n"}}, {"1\n", "2\n"}},
        {"a sensor's file gone", true, {{Step::put, "1\n"}, {Step::remove, {}}}, {"1\n", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QDir(path).removeRecursively();
        std::vector<char> buffer;
        {
            platform::KeptFile file(path);
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const auto& [step, text] = c.steps[i];
                switch (step) {
                case Step::put:
                    put(text);
                    break;
                case Step::replace:
                    replace(text);
                    break;
                case Step::remove:
                    QFile::remove(path);
                    break;
                case Step::folder:
                    ASSERT_TRUE(QDir().mkpath(path));
                    break;
                }
                const auto read = file.read(buffer, c.mayVanish);
                ASSERT_EQ(read.has_value(), c.reads[i].has_value()) << i;
                if (read) {
                    EXPECT_EQ(read->toByteArray(), *c.reads[i]) << i;
                }
                EXPECT_LE(descriptorsOnIt(), 1) << i; // one descriptor, kept or opened again
            }
        }
        EXPECT_EQ(descriptorsOnIt(), 0);
    }

    // A machine where nothing can be read: every figure is absent or nominal, and nothing breaks.
    ProcSystemStatsSource nothing(dir.path() + QStringLiteral("/no/proc"), dir.path() + QStringLiteral("/no/sys"),
                                  kPage);
    EXPECT_FALSE(nothing.cpuLoadTicks());
    EXPECT_FALSE(nothing.vmStatistics());
    EXPECT_FALSE(nothing.networkTotals());
    EXPECT_FALSE(nothing.temperatureCelsius());
    EXPECT_EQ(nothing.thermalState(), ThermalState::nominal);
    SystemStatsProvider provider(nothing);
    QSignalSpy changes(&provider, &SystemStatsProvider::statsChanged);
    provider.sampleStats();
    provider.sampleStats();
    EXPECT_EQ(provider.stats(), SystemStats{});
    EXPECT_EQ(changes.count(), 0);
}

TEST(SystemStatsArithmetic, CpuMemoryAndThermalRules)
{
    EXPECT_DOUBLE_EQ(cpuUsageBetween({100, 100, 100, 100}, {130, 110, 150, 110}), 50);
    EXPECT_EQ(cpuUsageBetween({100, 100, 100, 100}, {100, 100, 100, 100}), 0);
    EXPECT_EQ(cpuUsageBetween({100, 100, 100, 100}, {90, 200, 200, 200}), 0); // went backwards

    const MemoryFigures memory = memoryFigures({1000, 2000, 500, 300, 200, std::nullopt, std::nullopt}, kPage);
    EXPECT_EQ(memory.used, 3000 * kPage);
    EXPECT_EQ(memory.total, 4000 * kPage);
    EXPECT_EQ(memory.percent, 75);
    const MemoryFigures noPage = memoryFigures({1000, 2000, 500, 300, 200, std::nullopt, std::nullopt}, 0);
    EXPECT_EQ(noPage.total, 0);
    EXPECT_EQ(noPage.percent, 0);
    // With the kernel's own figures: used is what is not available.
    const MemoryFigures available = memoryFigures({1000, 2000, 500, 300, 200, 8000, 6000}, kPage);
    EXPECT_EQ(available.used, 2000 * kPage);
    EXPECT_EQ(available.total, 8000 * kPage);
    EXPECT_EQ(available.percent, 25);
    // More available than there is (a torn read) falls back to the categories.
    EXPECT_EQ(memoryFigures({1000, 2000, 500, 300, 200, 8000, 9000}, kPage).used, 3000 * kPage);

    using platform::thermalStateForZone;
    const struct {
        double temperature;
        std::optional<double> passive, hot, critical;
        ThermalState expected;
    } zones[] = {
        {79.9, 90, std::nullopt, 100, ThermalState::nominal},
        {80, 90, std::nullopt, 100, ThermalState::fair},
        {90, 90, std::nullopt, 100, ThermalState::serious},
        {95, 90, 95, 100, ThermalState::critical},
        {100, 90, std::nullopt, 100, ThermalState::critical},
        {99, std::nullopt, std::nullopt, 100, ThermalState::nominal},
        {100, std::nullopt, std::nullopt, 100, ThermalState::critical},
        {120, std::nullopt, std::nullopt, std::nullopt, ThermalState::nominal},
        {95, 90, std::nullopt, std::nullopt, ThermalState::serious},
    };
    for (const auto& z : zones)
        EXPECT_EQ(thermalStateForZone(z.temperature, z.passive, z.hot, z.critical), z.expected) << z.temperature;

    const std::pair<int, const char*> codes[] = {{0, "Norm"}, {1, "Fair"}, {2, "Warn"},
                                                 {3, "Crit"}, {7, "Unkn"}, {-1, "Unkn"}};
    for (const auto& [state, code] : codes)
        EXPECT_EQ(thermalCode(state), QString::fromLatin1(code));
}

// A machine whose page cache fills most of its memory, as /proc/meminfo reads after a day of builds:
// "free" says 8.2 GB of 24.7 GB are used. Counting the active and inactive lists (the cache) as used
// said 20 GB.
TEST(SystemStatsParsers, ThePageCacheTheKernelGivesBackIsNotCountedAsUsed)
{
    const QByteArray meminfo =
        "MemTotal:       24682168 kB\nMemFree:         2929436 kB\nMemAvailable:   16464296 kB\n"
        "Buffers:          544392 kB\nCached:         12564108 kB\nSwapCached:            0 kB\n"
        "Active:          8166668 kB\nInactive:       12074496 kB\nActive(anon):        484 kB\n"
        "Inactive(anon):  7144848 kB\nActive(file):    8166184 kB\nInactive(file):  4929648 kB\n"
        "Unevictable:       24380 kB\nMlocked:           20976 kB\nSwapTotal:             0 kB\n"
        "SwapFree:              0 kB\nZswap:                 0 kB\nZswapped:              0 kB\n"
        "KReclaimable:     840284 kB\nSlab:             945564 kB\nSReclaimable:     840284 kB\n"
        "SUnreclaim:       105280 kB\nKernelStack:       12096 kB\nPageTables:        40876 kB\n";
    const auto pages = platform::parseMeminfo(meminfo, kPage);
    ASSERT_TRUE(pages);
    const MemoryFigures memory = memoryFigures(*pages, kPage);
    EXPECT_EQ(memory.total, 24682168ull / 4 * kPage);
    EXPECT_EQ(memory.used, (24682168ull - 16464296ull) / 4 * kPage);
    EXPECT_NEAR(memory.percent, 33.3, 0.1);
}

TEST(SystemStatsParsers, KernelTextFormats)
{
    EXPECT_EQ(platform::parseProcStatCpu("cpu  1 2 3 4\n"), (CpuTicks{1, 3, 4, 2})); // old kernels stop after idle
    EXPECT_FALSE(platform::parseProcStatCpu("cpu0 1 2 3 4 5 6 7 8\n"));
    EXPECT_FALSE(platform::parseProcStatCpu("cpu  1 2 3\n"));
    EXPECT_FALSE(platform::parseProcStatCpu("cpu  1 2 -3 4\n"));
    EXPECT_EQ(platform::parseProcStatCpu("cpu 18446744073709551615 0 18446744073709551615 0 0 9 0 0\n")->system,
              std::numeric_limits<std::uint64_t>::max()); // saturates instead of wrapping

    const auto vm = platform::parseMeminfo("MemFree: 8 kB\nActive: 16 kB\nInactive: 4 kB\n", 4096);
    ASSERT_TRUE(vm);
    EXPECT_EQ(*vm, (platform::VmStatistics{2, 4, 1, 0, 0, std::nullopt,
                                           std::nullopt})); // no Zswap line: 0; no MemTotal, MemAvailable: none
    EXPECT_FALSE(platform::parseMeminfo("MemFree: 8 kB\nActive: 16 kB\nInactive: 4 kB\n", 0));

    const auto interfaces = platform::parseNetDev(
        "Inter-| Receive | Transmit\n face |bytes packets|bytes\n  lo: 10 1 0 0 0 0 0 0 20 1 0 0 0 0 0 0\n"
        "eth0:5 1 0 0 0 0 0 0 7 1 0 0 0 0 0 0\nbroken: 1 2\n");
    ASSERT_TRUE(interfaces);
    ASSERT_EQ(interfaces->size(), 2);
    EXPECT_EQ((*interfaces)[1].name, QStringLiteral("eth0"));
    EXPECT_EQ((*interfaces)[1].bytesIn, 5u);
    EXPECT_EQ((*interfaces)[1].bytesOut, 7u);
}

// The loop runs while any view samples: each view that starts samples at once what was not read within
// the period, and the loop stops with the last view (or when the last one is gone).
TEST(SystemStatsProviderTimer, OneLoopWhileAnyViewSamples)
{
    ProcSystemStatsSource source(kData + QStringLiteral("amd/proc"), kData + QStringLiteral("amd/sys"), kPage);
    SystemStatsProvider provider(source, platform::Clock::system(), std::chrono::milliseconds(20));
    QObject strip;
    provider.startSampling(&strip);
    EXPECT_TRUE(provider.lastCpuInfo()); // sampled at once
    ASSERT_TRUE(provider.timer());
    EXPECT_EQ(provider.timer()->interval(), 20);
    QPointer<QTimer> loop = provider.timer();
    auto popover = std::make_unique<QObject>();
    provider.startSampling(popover.get());
    EXPECT_EQ(provider.timer(), loop.data()) << "one loop for both";
    provider.stopSampling(&strip);
    EXPECT_EQ(provider.timer(), loop.data()) << "the popover still samples";

    int ticks = 0;
    QObject::connect(provider.timer(), &QTimer::timeout, [&] { ++ticks; });
    ASSERT_TRUE(testing::waitUntil([&] { return ticks >= 2; }));
    popover.reset(); // gone without a word: the next tick ends the loop
    ASSERT_TRUE(testing::waitUntil([&] { return loop.isNull(); }));
    EXPECT_FALSE(provider.timer());
    EXPECT_TRUE(provider.lastCpuInfo()); // the last sample stays
}

// A source that notes when each figure is read, on the test's clock.
class TimedSource final : public platform::SystemStatsSource {
public:
    explicit TimedSource(const platform::Clock& clock) : m_clock(clock) {}
    std::optional<CpuTicks> cpuLoadTicks() override
    {
        note("cpu");
        return CpuTicks{1, 1, 1, 1};
    }
    std::optional<platform::VmStatistics> vmStatistics() override
    {
        note("memory");
        return platform::VmStatistics{1, 1, 1, 1, 1, 8, 4};
    }
    std::uint64_t pageSize() override { return kPage; }
    std::optional<platform::NetworkTotals> networkTotals() override
    {
        note("network");
        return platform::NetworkTotals{5, 7};
    }
    ThermalState thermalState() override
    {
        note("thermal state");
        return ThermalState::fair;
    }
    std::optional<double> temperatureCelsius() override
    {
        note("temperature");
        return std::nullopt; // no sensor: the thermal state stands in
    }
    std::map<std::string, std::vector<qint64>> reads;

private:
    void note(const char* figure) { reads[figure].push_back(m_clock.monotonicMs()); }
    const platform::Clock& m_clock;
};

// Every figure of the source, whoever asks for it: the strip's loop, a popover opened a few
// milliseconds after a tick, opened again, a second strip view, and a view that samples on its own
// call. None is read twice within the period; each is read again once a period has passed.
TEST(SystemStatsProviderTimer, NoFigureIsReadTwiceWithinThePeriodWhoeverAsks)
{
    platform::FakeClock clock;
    TimedSource source(clock);
    SystemStatsProvider provider(source, clock);
    const qint64 period = SystemStatsProvider::kSamplePeriod.count();
    QObject strip, otherStrip;
    std::unique_ptr<QObject> popover;
    auto openPopover = [&] {
        popover = std::make_unique<QObject>();
        provider.showFigures(popover.get(), SystemFigures{});
        provider.startSampling(popover.get());
    };
    auto closePopover = [&] {
        provider.stopSampling(popover.get());
        popover.reset();
    };
    provider.showFigures(&strip, SystemFigures{true, false, false, false, false});
    provider.startSampling(&strip);
    const struct {
        qint64 afterMs;
        std::function<void()> step;
    } steps[] = {
        {period, [&] { provider.sampleStats(); }}, // the loop's tick
        {5, openPopover},
        {5, [&] { provider.startSampling(&otherStrip); }},
        {period - 10, [&] { provider.sampleStats(); }},
        {5, [&] { provider.sampleStats(); }},
        {5, closePopover},
        {5, openPopover},
        {period - period / 20 - 15, [&] { provider.sampleStats(); }}, // a coarse timer's early tick
        {5, closePopover},
        {5, openPopover},
    };
    for (const auto& step : steps) {
        clock.advanceMs(step.afterMs);
        step.step();
    }
    const std::vector<std::string> figures = {"cpu", "memory", "network", "thermal state", "temperature"};
    for (const std::string& figure : figures) {
        SCOPED_TRACE(figure);
        const std::vector<qint64>& at = source.reads[figure];
        ASSERT_GE(at.size(), 2u) << "read again once a period passed";
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_GE(at[i] - at[i - 1], period * 9 / 10) << "read at " << at[i - 1] << " and " << at[i];
    }
    EXPECT_EQ(source.reads.size(), figures.size()) << "every figure of the source was asked for";
}

} // namespace
} // namespace tessarine::widgets::market
