#pragma once

#include "platform/systemstats/ProcParsers.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessarine::platform {

// How hot the machine runs, in the order of growing concern (raw values 0 to 3).
enum class ThermalState { nominal = 0, fair = 1, serious = 2, critical = 3 };

// The raw figures of one system sample, each readable (or failing) on its own.
class SystemStatsSource {
public:
    virtual ~SystemStatsSource() = default;

    virtual std::optional<CpuTicks> cpuLoadTicks() = 0;
    virtual std::optional<VmStatistics> vmStatistics() = 0;
    // Bytes per page; 0 when it cannot be read.
    virtual std::uint64_t pageSize() = 0;
    virtual std::optional<QList<InterfaceCounters>> interfaces() = 0;
    virtual ThermalState thermalState() = 0;
    // Degrees Celsius of the first sensor that gives a plausible value (above 0 and below 150).
    virtual std::optional<double> temperatureCelsius() = 0;
};

// The Linux source: /proc/stat, /proc/meminfo, /proc/net/dev, /sys/class/hwmon and
// /sys/class/thermal, under the given roots.
class ProcSystemStatsSource final : public SystemStatsSource {
public:
    // A page size of 0 asks the system for it.
    ProcSystemStatsSource(QString procRoot, QString sysRoot, std::uint64_t pageSize = 0);

    // The running program's source: the roots come from TESSARINE_PROC_ROOT and TESSARINE_SYS_ROOT,
    // else "/proc" and "/sys".
    static ProcSystemStatsSource& shared();

    std::optional<CpuTicks> cpuLoadTicks() override;
    std::optional<VmStatistics> vmStatistics() override;
    std::uint64_t pageSize() override { return m_pageSize; }
    std::optional<QList<InterfaceCounters>> interfaces() override;
    ThermalState thermalState() override;
    std::optional<double> temperatureCelsius() override;

    QString procRoot() const { return m_procRoot; }
    QString sysRoot() const { return m_sysRoot; }

    // Where the sensors are is looked up once, not at every reading: the folders of /sys are listed
    // again only when a sensor found before stops answering.
    struct ThermalZoneFiles {
        QString temperature;
        // Trip point kind ("passive", "hot", "critical") and its temperature file.
        QList<std::pair<QString, QString>> tripPoints;
    };

private:
    std::optional<QString> findTemperatureInput() const;
    QList<ThermalZoneFiles> findThermalZones() const;

    QString m_procRoot;
    QString m_sysRoot;
    std::uint64_t m_pageSize;
    static constexpr int kSensorSearchSpacing = 30;
    std::optional<QString> m_temperatureInput;
    int m_readingsUntilSearch = 0;
    std::optional<QList<ThermalZoneFiles>> m_thermalZones;
};

// The thermal state one zone's temperature and trip points give (degrees Celsius): under passive
// minus 10 nominal, under passive fair, under hot or critical serious, else critical. A zone without
// a passive trip point is nominal under its hot or critical point; one without trip points nominal.
ThermalState thermalStateForZone(double temperature, std::optional<double> passive, std::optional<double> hot,
                                 std::optional<double> critical);

} // namespace tessarine::platform
