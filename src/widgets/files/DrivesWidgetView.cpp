/*
 * Shows a short hint and, when the monitor lists a volume, one button that opens the first of
 * them. The button is rebuilt from the list at construction and on each volumeURLsChanged. Showing
 * the view asks the monitor to refresh, which leads back to the rebuild if the list differs.
 */
#include "widgets/files/DrivesWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/DrivesSettings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

DrivesWidgetView::DrivesWidgetView(DrivesViewServices services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("drivesWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(settings::makeSecondaryText(
        QStringLiteral(
            "Left-click a drive for recent items (sort matches Files). Right-click opens the volume in Files."),
        this));
    layout->addStretch(1);
    connect(&m_services.monitor, &DrivesVolumeMonitor::volumeURLsChanged, this, &DrivesWidgetView::rebuild);
    // The monitor signals changes only, so the list it already holds has to be read once here.
    rebuild();
}

void DrivesWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.monitor.refresh();
}

void DrivesWidgetView::rebuild()
{
    // Deleting the widget also takes it out of the layout, which leaves the hint at 0 and the
    // stretch at 1.
    delete m_button;
    m_button = nullptr;
    const QList<QUrl> volumes = m_services.monitor.volumeURLs();
    if (volumes.isEmpty())
        return;
    const QUrl first = volumes.first();
    auto* button = new QPushButton(QStringLiteral("Open ") + m_services.monitor.volumeDisplayName(first), this);
    button->setObjectName(QStringLiteral("openDriveButton"));
    strip::setThemeIcon(button, QStringLiteral("drive-harddisk"), button->iconSize().width());
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, first] { openDrive(m_services, first); });
    // Goes between the hint and the stretch, which moves on to 2.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, button);
    m_button = button;
}

} // namespace tessarine::widgets::files

#include "moc_DrivesWidgetView.cpp"
