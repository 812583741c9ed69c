#pragma once

#include "platform/clock/Clock.h"
#include "platform/systemstats/SystemStatsSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessarine::widgets::market {

// One sample of the machine's figures.
struct SystemStats {
    double cpuUsage = 0;           // percent of the ticks since the previous reading, 0 at first
    std::uint64_t memoryUsed = 0;  // bytes: active + inactive + wired + compressor pages
    std::uint64_t memoryTotal = 0; // bytes: used plus free pages
    double memoryUsagePercent = 0;
    std::uint64_t networkBytesIn = 0; // cumulative, all interfaces
    std::uint64_t networkBytesOut = 0;
    int thermalState = 0; // 0 nominal ... 3 critical
    std::optional<double> temperatureCelsius;
    bool operator==(const SystemStats&) const = default;
};

// The CPU share of two readings, in percent: (user + system + nice) of all ticks between them. A
// counter that went backwards (a CPU taken offline) gives 0 for that reading.
double cpuUsageBetween(const platform::CpuTicks& previous, const platform::CpuTicks& current);

struct MemoryFigures {
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    double percent = 0;
};
MemoryFigures memoryFigures(const platform::VmStatistics& pages, std::uint64_t pageSize);

// "Norm", "Fair", "Warn", "Crit", or "Unkn" for any other raw value.
QString thermalCode(int thermalState);

// The figures a view shows, so that a sample reads only those.
struct SystemFigures {
    bool cpu = true;
    bool memory = true;
    bool network = true;
    bool temperature = true;
    // The thermal state is read when asked for, and in place of a temperature the machine lacks.
    bool thermalState = true;
    SystemFigures& operator|=(const SystemFigures& other);
    bool operator==(const SystemFigures&) const = default;
};

// The system monitor's figures, the one sampler of the machine's figures that every view shares: one
// loop on a repeating timer runs while any view samples. Each figure is read on its own; one that fails
// is 0 (or absent) while the others stay intact. Only the figures some view shows are read (all of them
// while no view has said); the others stay 0 (or absent). No figure is read twice within the period,
// whoever asks: the CPU share is the ticks between two readings, and two readings a few milliseconds
// apart give 0 % or 100 % on a busy machine.
class SystemStatsProvider : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSamplePeriod{2000};

    explicit SystemStatsProvider(platform::SystemStatsSource& source,
                                 const platform::Clock& clock = platform::Clock::system(),
                                 std::chrono::milliseconds period = kSamplePeriod, QObject* parent = nullptr);
    ~SystemStatsProvider() override;

    // What `viewer` shows, until it says again or is gone.
    void showFigures(QObject* viewer, const SystemFigures& figures);
    SystemFigures figuresRead() const;

    const SystemStats& stats() const { return m_stats; }
    const std::optional<platform::CpuTicks>& lastCpuInfo() const { return m_lastCpuInfo; }
    std::chrono::milliseconds period() const { return m_period; }
    // The running sampling loop's timer; null while none runs.
    QTimer* timer() const { return m_timer; }

    // `viewer` shows the figures live: the figures not read within the period are read now, and the loop
    // runs until every viewer has stopped (or is gone).
    void startSampling(QObject* viewer);
    void stopSampling(QObject* viewer);
    // Stops the loop until a viewer starts sampling again; the last sample stays.
    void invalidateTimer();
    // One sample of the figures shown, each read unless it was read within the period.
    void sampleStats();

signals:
    void statsChanged();

private:
    enum Figure { cpu, memory, network, temperature, thermal, figureCount };
    bool due(Figure figure, qint64 now) const;
    void tick();
    double readCPUUsage();

    platform::SystemStatsSource& m_source;
    const platform::Clock& m_clock;
    std::chrono::milliseconds m_period;
    SystemStats m_stats;
    // The last reading of each figure and when it was taken, shown or not.
    SystemStats m_readings;
    std::array<std::optional<qint64>, figureCount> m_readAt;
    std::optional<platform::CpuTicks> m_lastCpuInfo;
    QPointer<QTimer> m_timer;
    std::vector<std::pair<QPointer<QObject>, SystemFigures>> m_viewers;
    std::vector<QPointer<QObject>> m_sampling;
};

} // namespace tessarine::widgets::market
