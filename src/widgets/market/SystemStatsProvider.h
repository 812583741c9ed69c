#pragma once

#include "platform/systemstats/SystemStatsSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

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

// The system monitor's figures: one sample on request and on a repeating timer. Each figure is read
// on its own; one that fails is 0 (or absent) while the others stay intact. Only the figures some view
// shows are read (all of them while no view has said); the others stay 0 (or absent).
class SystemStatsProvider : public QObject {
    Q_OBJECT
public:
    explicit SystemStatsProvider(platform::SystemStatsSource& source, QObject* parent = nullptr);
    ~SystemStatsProvider() override;

    // What `viewer` shows, until it says again or is gone.
    void showFigures(QObject* viewer, const SystemFigures& figures);
    SystemFigures figuresRead() const;

    const SystemStats& stats() const { return m_stats; }
    const std::optional<platform::CpuTicks>& lastCpuInfo() const { return m_lastCpuInfo; }
    // The running sampling loop's timer; null while none runs.
    QTimer* timer() const { return m_timer; }

    // One sample now, then one every `seconds`, replacing a loop that runs.
    void startSampling(double seconds);
    // Stops the loop; the last sample stays.
    void invalidateTimer();
    void sampleStats();

    double readCPUUsage();

signals:
    void statsChanged();

private:
    platform::SystemStatsSource& m_source;
    SystemStats m_stats;
    std::optional<platform::CpuTicks> m_lastCpuInfo;
    QPointer<QTimer> m_timer;
    std::vector<std::pair<QPointer<QObject>, SystemFigures>> m_viewers;
};

} // namespace tessarine::widgets::market
