#pragma once

#include "platform/systemstats/ProcParsers.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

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
    // The bytes received and sent over all interfaces (loopback included) since the machine started.
    virtual std::optional<NetworkTotals> networkTotals() = 0;
    virtual ThermalState thermalState() = 0;
    // Degrees Celsius of the first sensor that gives a plausible value (above 0 and below 150).
    virtual std::optional<double> temperatureCelsius() = 0;
};

// A file read again and again from its start: opened once and read with pread, so a reading costs one
// system call and nothing is allocated.
class KeptFile {
public:
    explicit KeptFile(QString path = {}) : m_path(std::move(path)) {}
    ~KeptFile();
    KeptFile(KeptFile&& other) noexcept;
    KeptFile& operator=(KeptFile&& other) noexcept;
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    const QString& path() const { return m_path; }
    // The file's whole text in `buffer`, which grows (up to 1 MB) when the text does not fit; none when
    // the file cannot be read. `mayVanish`: a file of a driver that can go away (a sensor), checked to
    // still be there, since an open file outlives its name.
    std::optional<QByteArrayView> read(std::vector<char>& buffer, bool mayVanish = false);

private:
    void close();

    QString m_path;
    int m_fd = -1;
};

// The Linux source: /proc/stat, /proc/meminfo, /proc/net/dev, /sys/class/hwmon and
// /sys/class/thermal, under the given roots. The files a sample reads are kept open.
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
    std::optional<NetworkTotals> networkTotals() override;
    ThermalState thermalState() override;
    std::optional<double> temperatureCelsius() override;

    QString procRoot() const { return m_procRoot; }
    QString sysRoot() const { return m_sysRoot; }

private:
    // The trip points the thermal state is judged by; a zone's others (its fan levels) are not read.
    enum class TripKind { passive, hot, critical };
    // Where the sensors are is looked up once, not at every reading: the folders of /sys are listed
    // again only when a sensor found before stops answering. Their files are kept open like /proc's.
    struct ThermalZoneFiles {
        KeptFile temperature;
        std::vector<std::pair<TripKind, KeptFile>> tripPoints;
    };

    std::optional<QString> findTemperatureInput() const;
    std::vector<ThermalZoneFiles> findThermalZones() const;

    QString m_procRoot;
    QString m_sysRoot;
    std::uint64_t m_pageSize;
    KeptFile m_stat;
    KeptFile m_meminfo;
    KeptFile m_netDev;
    std::vector<char> m_buffer;
    static constexpr int kSensorSearchSpacing = 30;
    std::optional<KeptFile> m_temperatureInput;
    int m_readingsUntilSearch = 0;
    std::optional<std::vector<ThermalZoneFiles>> m_thermalZones;
};

// The thermal state one zone's temperature and trip points give (degrees Celsius): under passive
// minus 10 nominal, under passive fair, under hot or critical serious, else critical. A zone without
// a passive trip point is nominal under its hot or critical point; one without trip points nominal.
ThermalState thermalStateForZone(double temperature, std::optional<double> passive, std::optional<double> hot,
                                 std::optional<double> critical);

} // namespace tessarine::platform
