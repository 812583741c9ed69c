/*
 * Samples the machine's figures for several viewers and announces a sample only when it differs
 * from the last. Viewers say what they show with showFigures and join the loop with startSampling;
 * one timer drives tick, which drops deleted viewers and calls sampleStats. That reads the wanted
 * figures that are due into m_readings, then copies the shown ones into m_stats. A viewer should
 * call showFigures before startSampling, which samples at once and counts every figure as wanted
 * while no viewer has said.
 */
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
    // Two readings with the same ticks would otherwise divide 0 by 0 and give NaN.
    if (total == 0)
        return 0;
    // With 30 user, 10 system, 0 nice and 60 idle ticks between the readings, this is 40 / 100, so
    // 40 %.
    return (user + system + nice) / total * 100.0;
}

// Uses total and available when both are present and consistent, otherwise adds up the page
// classes. With 1000 pages in total and 400 available, 600 count as used, so 60 %.
MemoryFigures memoryFigures(const platform::VmStatistics& pages, std::uint64_t pageSize)
{
    // Page counts come from the kernel in kB, so these products stay far below 2^64; saturate anyway.
    auto bytes = [pageSize](std::uint64_t count) {
        // The zero test comes first because it guards the division; a page size of 0 then simply
        // gives 0 bytes.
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
    // Here the total is derived, not read: used plus free. Pages in none of these classes are
    // missing from it.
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
    // Fields only ever turn on, so merging the viewers' wishes gives the same result in any order.
    cpu = cpu || other.cpu;
    memory = memory || other.memory;
    network = network || other.network;
    temperature = temperature || other.temperature;
    thermalState = thermalState || other.thermalState;
    return *this;
}

// The period is raised to at least 1 ms, because with 0 or less every figure would be due at each
// call, whoever asks.
SystemStatsProvider::SystemStatsProvider(platform::SystemStatsSource& source, const platform::Clock& clock,
                                         std::chrono::milliseconds period, QObject* parent)
    : QObject(parent), m_source(source), m_clock(clock), m_period(std::max(period, std::chrono::milliseconds(1)))
{
}

void SystemStatsProvider::showFigures(QObject* viewer, const SystemFigures& figures)
{
    // Removing the viewer's earlier entry first keeps one entry per viewer, so a figure it no
    // longer shows stops being wanted on its account. Entries of deleted viewers go in the same
    // pass.
    std::erase_if(m_viewers, [viewer](const auto& entry) { return entry.first.isNull() || entry.first == viewer; });
    m_viewers.emplace_back(viewer, figures);
}

SystemFigures SystemStatsProvider::figuresRead() const
{
    // Must start with all fields false: a default SystemFigures has them all true, and the merge
    // could never clear one.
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

void SystemStatsProvider::startSampling(QObject* viewer)
{
    // Removing before adding keeps a viewer that starts twice from being listed twice.
    std::erase_if(m_sampling, [viewer](const QPointer<QObject>& v) { return v.isNull() || v == viewer; });
    m_sampling.emplace_back(viewer);
    // Sampled even when the loop already runs, so a viewer that joins late need not wait for the
    // next tick; due() keeps this from reading a figure again too soon.
    sampleStats();
    if (m_timer)
        return;
    auto* timer = new QTimer(this);
    // QTimer takes its interval as an int, so a longer period is capped instead of overflowing.
    timer->setInterval(static_cast<int>(std::min<std::int64_t>(m_period.count(), std::numeric_limits<int>::max())));
    connect(timer, &QTimer::timeout, this, &SystemStatsProvider::tick);
    m_timer = timer;
    timer->start();
}

void SystemStatsProvider::stopSampling(QObject* viewer)
{
    // Only the sampling list changes: what the viewer said in showFigures still counts while
    // others keep the loop running.
    std::erase_if(m_sampling, [viewer](const QPointer<QObject>& v) { return v.isNull() || v == viewer; });
    if (m_sampling.empty())
        invalidateTimer();
}

void SystemStatsProvider::invalidateTimer()
{
    if (m_timer) {
        m_timer->stop();
        // tick can get here from this timer's own timeout signal, so the timer must not be deleted
        // on the spot.
        m_timer->deleteLater();
    }
    // Cleared now, while the old timer still awaits deletion, so that startSampling builds a new
    // one instead of taking the loop for running.
    m_timer = nullptr;
}

void SystemStatsProvider::tick()
{
    // A view deleted while shown never said it stopped.
    std::erase_if(m_sampling, [](const QPointer<QObject>& v) { return v.isNull(); });
    if (m_sampling.empty()) {
        invalidateTimer();
        return;
    }
    sampleStats();
}

bool SystemStatsProvider::due(Figure figure, qint64 now) const
{
    // A coarse timer wakes up to a twentieth of its interval early: the loop's own ticks stay due.
    const std::optional<qint64>& at = m_readAt[figure];
    // A figure never read is due at once. With a period of 2000 ms, one is due again from 1800 ms
    // on.
    return !at || now - *at >= m_period.count() - m_period.count() / 10;
}

double SystemStatsProvider::readCPUUsage()
{
    const auto current = m_source.cpuLoadTicks();
    // A failed read leaves m_lastCpuInfo as it was, so the next good one covers the whole gap.
    if (!current)
        return 0;
    const std::optional<platform::CpuTicks> previous = m_lastCpuInfo;
    m_lastCpuInfo = current;
    return previous ? cpuUsageBetween(*previous, *current) : 0;
}

void SystemStatsProvider::sampleStats()
{
    const SystemFigures wanted = figuresRead();
    const qint64 now = m_clock.monotonicMs();
    auto readIfDue = [&](Figure figure, bool shown, auto read) {
        // The time is noted even when the source had nothing to give, so a failed figure also
        // waits out the period before it is tried again.
        if (shown && due(figure, now)) {
            read();
            m_readAt[figure] = now;
        }
    };
    readIfDue(cpu, wanted.cpu, [&] { m_readings.cpuUsage = readCPUUsage(); });
    readIfDue(memory, wanted.memory, [&] {
        const auto pages = m_source.vmStatistics();
        const MemoryFigures figures = pages ? memoryFigures(*pages, m_source.pageSize()) : MemoryFigures{};
        m_readings.memoryUsed = figures.used;
        m_readings.memoryTotal = figures.total;
        m_readings.memoryUsagePercent = figures.percent;
    });
    readIfDue(network, wanted.network, [&] {
        const auto totals = m_source.networkTotals().value_or(platform::NetworkTotals{});
        m_readings.networkBytesIn = totals.bytesIn;
        m_readings.networkBytesOut = totals.bytesOut;
    });
    readIfDue(temperature, wanted.temperature, [&] { m_readings.temperatureCelsius = m_source.temperatureCelsius(); });
    // Every zone's temperature and trip points are a dozen files: read only when shown.
    const bool thermalShown = wanted.thermalState || (wanted.temperature && !m_readings.temperatureCelsius);
    readIfDue(thermal, thermalShown, [&] { m_readings.thermalState = static_cast<int>(m_source.thermalState()); });

    // Built from a blank sample, so a figure no longer shown returns to 0 or absent although
    // m_readings still remembers it.
    SystemStats sample;
    if (wanted.cpu)
        sample.cpuUsage = m_readings.cpuUsage;
    if (wanted.memory) {
        sample.memoryUsed = m_readings.memoryUsed;
        sample.memoryTotal = m_readings.memoryTotal;
        sample.memoryUsagePercent = m_readings.memoryUsagePercent;
    }
    if (wanted.network) {
        sample.networkBytesIn = m_readings.networkBytesIn;
        sample.networkBytesOut = m_readings.networkBytesOut;
    }
    if (wanted.temperature)
        sample.temperatureCelsius = m_readings.temperatureCelsius;
    if (thermalShown)
        sample.thermalState = m_readings.thermalState;
    if (sample == m_stats)
        return;
    // Stored before the signal, so that receivers calling stats() get the new sample.
    m_stats = sample;
    emit statsChanged();
}

} // namespace tessarine::widgets::market

#include "moc_SystemStatsProvider.cpp"
