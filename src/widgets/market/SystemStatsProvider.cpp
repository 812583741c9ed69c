#include "widgets/market/SystemStatsProvider.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::widgets::market {

double cpuUsageBetween(const platform::CpuTicks& previous, const platform::CpuTicks& current)
{
    if (current.user < previous.user || current.system < previous.system || current.idle < previous.idle
        || current.nice < previous.nice)
        return 0;
    const double user = static_cast<double>(current.user - previous.user);
    const double system = static_cast<double>(current.system - previous.system);
    const double idle = static_cast<double>(current.idle - previous.idle);
    const double nice = static_cast<double>(current.nice - previous.nice);
    const double total = user + system + idle + nice;
    if (total == 0)
        return 0;
    return (user + system + nice) / total * 100.0;
}

MemoryFigures memoryFigures(const platform::VmStatistics& pages, std::uint64_t pageSize)
{
    // Page counts come from the kernel in kB, so these products stay far below 2^64; saturate anyway.
    auto bytes = [pageSize](std::uint64_t count) {
        if (pageSize != 0 && count > std::numeric_limits<std::uint64_t>::max() / pageSize)
            return std::numeric_limits<std::uint64_t>::max();
        return count * pageSize;
    };
    auto sum = [](std::uint64_t a, std::uint64_t b) {
        return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
    };
    MemoryFigures figures;
    // Active and Inactive hold the page cache, which the kernel hands back the moment a program needs
    // it: what it calls available is free for use, and the rest is what "used" means here.
    if (pages.total && pages.available && *pages.available <= *pages.total) {
        figures.total = bytes(*pages.total);
        figures.used = bytes(*pages.total - *pages.available);
        figures.percent =
            figures.total == 0 ? 0 : static_cast<double>(figures.used) / static_cast<double>(figures.total) * 100.0;
        return figures;
    }
    figures.used = bytes(sum(sum(sum(pages.active, pages.inactive), pages.wired), pages.compressor));
    figures.total = sum(bytes(pages.free), figures.used);
    figures.percent =
        figures.total == 0 ? 0 : static_cast<double>(figures.used) / static_cast<double>(figures.total) * 100.0;
    return figures;
}

QString thermalCode(int thermalState)
{
    switch (thermalState) {
    case 0:
        return QStringLiteral("Norm");
    case 1:
        return QStringLiteral("Fair");
    case 2:
        return QStringLiteral("Warn");
    case 3:
        return QStringLiteral("Crit");
    default:
        return QStringLiteral("Unkn");
    }
}

SystemFigures& SystemFigures::operator|=(const SystemFigures& other)
{
    cpu = cpu || other.cpu;
    memory = memory || other.memory;
    network = network || other.network;
    temperature = temperature || other.temperature;
    thermalState = thermalState || other.thermalState;
    return *this;
}

SystemStatsProvider::SystemStatsProvider(platform::SystemStatsSource& source, QObject* parent)
    : QObject(parent), m_source(source)
{
}

void SystemStatsProvider::showFigures(QObject* viewer, const SystemFigures& figures)
{
    std::erase_if(m_viewers, [viewer](const auto& entry) { return entry.first.isNull() || entry.first == viewer; });
    m_viewers.emplace_back(viewer, figures);
}

SystemFigures SystemStatsProvider::figuresRead() const
{
    SystemFigures wanted{false, false, false, false, false};
    bool anyViewer = false;
    for (const auto& [viewer, figures] : m_viewers) {
        if (viewer) {
            anyViewer = true;
            wanted |= figures;
        }
    }
    return anyViewer ? wanted : SystemFigures{};
}

SystemStatsProvider::~SystemStatsProvider() = default;

void SystemStatsProvider::startSampling(double seconds)
{
    sampleStats();
    invalidateTimer();
    auto* timer = new QTimer(this);
    const double ms = std::clamp(seconds * 1000.0, 1.0, static_cast<double>(std::numeric_limits<int>::max()));
    timer->setInterval(static_cast<int>(std::isfinite(ms) ? ms : 2000.0));
    connect(timer, &QTimer::timeout, this, &SystemStatsProvider::sampleStats);
    m_timer = timer;
    timer->start();
}

void SystemStatsProvider::invalidateTimer()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = nullptr;
}

double SystemStatsProvider::readCPUUsage()
{
    const auto current = m_source.cpuLoadTicks();
    if (!current)
        return 0;
    const std::optional<platform::CpuTicks> previous = m_lastCpuInfo;
    m_lastCpuInfo = current;
    return previous ? cpuUsageBetween(*previous, *current) : 0;
}

void SystemStatsProvider::sampleStats()
{
    const SystemFigures wanted = figuresRead();
    SystemStats sample;
    if (wanted.cpu)
        sample.cpuUsage = readCPUUsage();
    if (wanted.memory) {
        if (const auto pages = m_source.vmStatistics()) {
            const MemoryFigures memory = memoryFigures(*pages, m_source.pageSize());
            sample.memoryUsed = memory.used;
            sample.memoryTotal = memory.total;
            sample.memoryUsagePercent = memory.percent;
        }
    }
    if (wanted.network) {
        if (const auto totals = m_source.networkTotals()) {
            sample.networkBytesIn = totals->bytesIn;
            sample.networkBytesOut = totals->bytesOut;
        }
    }
    if (wanted.temperature)
        sample.temperatureCelsius = m_source.temperatureCelsius();
    // Every zone's temperature and trip points are a dozen files: read only when shown.
    if (wanted.thermalState || (wanted.temperature && !sample.temperatureCelsius))
        sample.thermalState = static_cast<int>(m_source.thermalState());
    if (sample == m_stats)
        return;
    m_stats = sample;
    emit statsChanged();
}

} // namespace tessarine::widgets::market

#include "moc_SystemStatsProvider.cpp"
