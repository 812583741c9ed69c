/*
 * Loads the system monitor's stored settings into a plain struct, passing on as the default for
 * each flag. The struct is a snapshot: a later change in the defaults shows only after another
 * load.
 */
#include "widgets/market/SystemMonitorTypes.h"

#include "platform/defaults/UserDefaults.h"
#include "widgets/market/StocksModel.h"

namespace tessarine::widgets::market {

namespace systemmonitor {
const QStringList& metricKeys()
{
    // The settings page pairs these keys with its titles by index, so order and number must match
    // there.
    static const QStringList keys = {kShowCpuKey, kShowRamKey, kShowDownloadKey, kShowUploadKey, kShowThermalKey};
    return keys;
}
} // namespace systemmonitor

SystemMonitorSettings SystemMonitorSettings::load(const platform::UserDefaults& defaults)
{
    auto flag = [&](const QString& key) { return loadDisplayFlag(defaults, key, true); };
    SystemMonitorSettings s;
    s.showCpu = flag(systemmonitor::kShowCpuKey);
    s.showRam = flag(systemmonitor::kShowRamKey);
    s.showDownload = flag(systemmonitor::kShowDownloadKey);
    s.showUpload = flag(systemmonitor::kShowUploadKey);
    s.showThermal = flag(systemmonitor::kShowThermalKey);
    s.separatorsEnabled = flag(systemmonitor::kSeparatorsKey);
    s.separatorStyleRaw = defaults.string(systemmonitor::kSeparatorStyleKey, systemmonitor::kDefaultSeparatorStyle);
    return s;
}

int SystemMonitorSettings::enabledMetricCount() const
{
    // Each true counts as 1, so the result runs from 0 to 5; the separator flag is not a metric.
    return int(showCpu) + int(showRam) + int(showDownload) + int(showUpload) + int(showThermal);
}

} // namespace tessarine::widgets::market
