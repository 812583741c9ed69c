/*
 * Lists the enabled system figures in full, one row each, inside the popover. Samples and changes
 * to the metric settings both lead to refresh(), which works out the wanted rows and then either
 * updates the present ones or replaces them all. The provider samples for this widget between its
 * show and hide events.
 */
#include "widgets/market/SystemMonitorPopoverContent.h"

#include "platform/defaults/UserDefaults.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/StatRow.h"
#include "widgets/market/SystemMonitorTypes.h"
#include "widgets/market/SystemStatsProvider.h"

#include <QVBoxLayout>

namespace tessarine::widgets::market {

SystemMonitorPopoverContent::SystemMonitorPopoverContent(SystemStatsProvider& provider,
                                                         platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_provider(provider), m_defaults(defaults)
{
    setObjectName(QStringLiteral("systemMonitorPopoverContent"));
    setMinimumWidth(220);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(12);
    // Keeps the rows together at the top when the popover is taller than they need.
    m_rows->setAlignment(Qt::AlignTop);
    connect(&m_provider, &SystemStatsProvider::statsChanged, this, &SystemMonitorPopoverContent::refresh);
    connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (systemmonitor::metricKeys().contains(key))
            refresh();
    });
    refresh();
}

// Reads the rows from the layout itself, so there is no second list to keep in step when refresh()
// replaces them.
QList<StatRow*> SystemMonitorPopoverContent::rows() const
{
    QList<StatRow*> result;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* row = qobject_cast<StatRow*>(m_rows->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

void SystemMonitorPopoverContent::refresh()
{
    const SystemMonitorSettings settings = SystemMonitorSettings::load(m_defaults);
    // Upload and download share one figure, so either one requests it. The last flag follows the
    // thermal setting here, while the strip item passes false for it.
    m_provider.showFigures(this, SystemFigures{settings.showCpu, settings.showRam,
                                               settings.showDownload || settings.showUpload, settings.showThermal,
                                               settings.showThermal});
    const SystemStats& s = m_provider.stats();
    struct Row {
        QString label;
        QString value;
        QString icon;
    };
    QList<Row> wanted;
    if (settings.showCpu)
        wanted.append({QStringLiteral("CPU"), formatFixed(s.cpuUsage, 1) + u'%', QStringLiteral("cpu")});
    if (settings.showRam)
        wanted.append({QStringLiteral("RAM"),
                       formatBytes(s.memoryUsed) + QStringLiteral(" / ") + formatBytes(s.memoryTotal)
                           + QStringLiteral(" (") + formatWholePercent(s.memoryUsagePercent) + u')',
                       QStringLiteral("memorychip")});
    if (settings.showDownload)
        wanted.append({QStringLiteral("Download"), formatBytes(s.networkBytesIn), QStringLiteral("arrow.down.circle")});
    if (settings.showUpload)
        wanted.append({QStringLiteral("Upload"), formatBytes(s.networkBytesOut), QStringLiteral("arrow.up.circle")});
    // The thermal setting gives one row or two: the state's code, and the degrees if there is a
    // reading. When a reading first appears or goes away, the row count changes and the list is
    // built again.
    if (settings.showThermal) {
        wanted.append({QStringLiteral("Temp"), thermalCode(s.thermalState), QStringLiteral("thermometer.medium")});
        if (s.temperatureCelsius)
            wanted.append({QStringLiteral("Temperature"), formatTemperature(*s.temperatureCelsius),
                           QStringLiteral("thermometer")});
    }
    // A sample changes values only: the rows stay, and a row whose text reads as before is not redrawn.
    const QList<StatRow*> current = rows();
    // The sizes are compared first, so the loop can index both lists by the same position.
    bool sameRows = current.size() == wanted.size();
    for (qsizetype i = 0; sameRows && i < wanted.size(); ++i)
        sameRows = current[i]->label() == wanted[i].label;
    if (sameRows) {
        for (qsizetype i = 0; i < wanted.size(); ++i)
            current[i]->setValue(wanted[i].value);
        return;
    }
    // takeAt() gives up the layout item but does not delete its widget, so both are deleted here.
    // It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Row& row : std::as_const(wanted))
        m_rows->addWidget(new StatRow(row.label, row.value, row.icon, this));
}

void SystemMonitorPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The strip's sampler serves the popover too: the figures only the popover lists are read now, the
    // CPU share only at the loop's next tick.
    m_provider.startSampling(this);
}

// Passes the same client pointer as showEvent(), so this ends the popover's own request.
void SystemMonitorPopoverContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_provider.stopSampling(this);
}

} // namespace tessarine::widgets::market

#include "moc_SystemMonitorPopoverContent.cpp"
