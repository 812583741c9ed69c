/*
 * Lays out the drives settings: a picker that reads and writes the stored item count, a hint about
 * access and a button that opens a volume. The monitor's list is refreshed when the page is shown
 * and read again at each click, so the page keeps no volume list of its own.
 */
#include "widgets/files/DrivesSettingsPage.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/volumes/VolumeSource.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/DrivesSettings.h"
#include "widgets/files/DrivesViews.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

DrivesSettingsPage::DrivesSettingsPage(DrivesViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("drivesSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settings::makeSecondaryText(
        QStringLiteral("Left-click a drive for recent files; right-click opens that volume in Files. "
                       "Sort order matches Files."),
        this));
    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    std::vector<std::pair<QString, qint64>> counts;
    // Every choice lies within the 5 to 50 that drivesSettings::effectiveItemCount clamps to, so a
    // picked value is used unchanged; a choice of 60 would be stored as 60 but read there as 50.
    for (qint64 value : {5, 10, 15, 20, 25, 50})
        counts.emplace_back(QString::number(value), value);
    // The picker's callbacks outlive this constructor while the services parameter does not, so
    // they capture the address of the store it refers to. That store has to outlive the page.
    settings::WidgetSettingsStore* store = &services.store;
    settings::addRow(display, settings::makeIntegerPicker(
                                  QStringLiteral("Items per drive"), counts,
                                  [store] { return drivesSettings::itemCount.get(*store); },
                                  [store](qint64 value) { drivesSettings::itemCount.set(*store, value); },
                                  QStringLiteral("itemsPerDrive"), display));
    layout->addWidget(display);
    auto* access = settings::makeSection(QStringLiteral("Access"), this);
    settings::addRow(
        access,
        settings::makeCaption(
            QStringLiteral("If a drive looks empty or inaccessible, use Grant access in the popover."), access));
    layout->addWidget(access);
    auto* open = new QPushButton(QStringLiteral("Open a drive"), this);
    open->setObjectName(QStringLiteral("openADriveButton"));
    strip::setThemeIcon(open, QStringLiteral("drive-harddisk"), open->iconSize().width());
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, [this] {
        // Read at the click, so the button follows refreshes made since the page was built. With
        // no volume it opens the mount root, else the first volume in the monitor's name order.
        const QList<QUrl> volumes = m_services.monitor.volumeURLs();
        if (volumes.isEmpty())
            FileOpening::shared().openURL(QUrl::fromLocalFile(platform::mountRoot()));
        else
            openDrive(m_services, volumes.first());
    });
    layout->addWidget(open);
    layout->addStretch(1);
}

void DrivesSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.monitor.refresh();
}

} // namespace tessarine::widgets::files

#include "moc_DrivesSettingsPage.cpp"
