#pragma once

#include <QString>
#include <QStringList>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::market {

class SystemStatsProvider;

// The system monitor's seven stored settings, read with the same defaults by every view.
namespace systemmonitor {
inline const QString kShowCpuKey = QStringLiteral("tessarine_systemmonitor_show_cpu");
inline const QString kShowRamKey = QStringLiteral("tessarine_systemmonitor_show_ram");
inline const QString kShowDownloadKey = QStringLiteral("tessarine_systemmonitor_show_download");
inline const QString kShowUploadKey = QStringLiteral("tessarine_systemmonitor_show_upload");
inline const QString kShowThermalKey = QStringLiteral("tessarine_systemmonitor_show_thermal");
inline const QString kSeparatorsKey = QStringLiteral("tessarine_systemmonitor_separators");
inline const QString kSeparatorStyleKey = QStringLiteral("tessarine_systemmonitor_separator_style");
inline const QString kDefaultSeparatorStyle = QStringLiteral("line");
// The five show flags, in the order of the cells.
const QStringList& metricKeys();
} // namespace systemmonitor

struct SystemMonitorSettings {
    bool showCpu = true;
    bool showRam = true;
    bool showDownload = true;
    bool showUpload = true;
    bool showThermal = true;
    bool separatorsEnabled = true;
    QString separatorStyleRaw = systemmonitor::kDefaultSeparatorStyle;

    static SystemMonitorSettings load(const platform::UserDefaults& defaults);
    int enabledMetricCount() const;
};

// The instances the system monitor's views read; tests build them on isolated ones.
struct SystemMonitorViewServices {
    SystemStatsProvider& provider;
    platform::UserDefaults& defaults;
    settings::WidgetSettingsStore& store;
};

} // namespace tessarine::widgets::market
