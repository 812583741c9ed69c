/*
 * Builds the settings page once, in the constructor, from three sections: a note, one toggle per
 * metric, and the separator controls. Each control is handed the defaults and the key it edits, so
 * the page holds no setting itself. It keeps only the style row, whose visibility follows the
 * separators box.
 */
#include "widgets/market/SystemMonitorWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/FormControls.h"
#include "widgets/market/PreferenceControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace tessarine::widgets::market {

SystemMonitorWidgetView::SystemMonitorWidgetView(platform::UserDefaults& defaults, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("systemMonitorWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QGroupBox* intro = settings::makeSection(QString(), this);
    settings::addRow(
        intro, makeSubheadlineNote(QStringLiteral("Toggle which metrics to show in the strip and popover."), intro));
    layout->addWidget(intro);

    QGroupBox* metrics = settings::makeSection(QStringLiteral("Metrics"), this);
    // Matched by index with metricKeys(): index 2, "Download", gets kShowDownloadKey. The loop
    // counts titles, so a title without a key would read past the end of that list.
    const QStringList titles = {QStringLiteral("CPU"), QStringLiteral("RAM"), QStringLiteral("Download"),
                                QStringLiteral("Upload"), QStringLiteral("Temp")};
    for (int i = 0; i < titles.size(); ++i)
        settings::addRow(metrics,
                         makePreferenceToggle(titles[i], defaults, systemmonitor::metricKeys()[i], true, metrics));
    layout->addWidget(metrics);

    QGroupBox* display = settings::makeSection(QStringLiteral("Display"), this);
    QCheckBox* separators = makePreferenceToggle(QStringLiteral("Show separators between metrics"), defaults,
                                                 systemmonitor::kSeparatorsKey, true, display);
    settings::addRow(display, separators);
    m_styleRow = makePreferenceSegments(QStringLiteral("Separator style"),
                                        {{QStringLiteral("Line"), QStringLiteral("line")},
                                         {QStringLiteral("Bullet"), QStringLiteral("bullet")},
                                         {QStringLiteral("Space"), QStringLiteral("space")}},
                                        defaults, systemmonitor::kSeparatorStyleKey,
                                        systemmonitor::kDefaultSeparatorStyle, display);
    settings::addRow(display, m_styleRow);
    // toggled fires only on a change, so the starting state is set by hand; otherwise the row
    // would show even with separators stored as off.
    m_styleRow->setVisible(separators->isChecked());
    connect(separators, &QCheckBox::toggled, m_styleRow, &QWidget::setVisible);
    layout->addWidget(display);
    // Takes up the spare height, so the sections stay packed at the top.
    layout->addStretch(1);
}

} // namespace tessarine::widgets::market

#include "moc_SystemMonitorWidgetView.cpp"
