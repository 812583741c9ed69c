/*
 * Builds the drop zone's configure page: a caption with usage hints above the section for the
 * collapse and maximum settings. The page keeps no setting of its own; it reads both from the
 * shared settings store and passes their keys on to the section. Each time it is shown it also
 * asks that store to migrate the older collapse setting.
 */
#include "widgets/files/DropzoneSettingsPage.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/files/DropzoneViews.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

DropzoneSettingsPage::DropzoneSettingsPage(DropzoneViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("dropzoneSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settings::makeCaption(
        QStringLiteral("Drag files onto the Drop Zone icon to store them. Left-click the icon for the file list; "
                       "right-click the strip for the same popover (Clear all and per-file actions)."),
        this));
    // Each setting goes in as a key and its current value, read once here, so key and value must
    // stay paired.
    layout->addWidget(makeZoneDisplaySection(m_services.settings.defaults(), DropzoneSettingsStore::collapseKey,
                                             m_services.settings.collapse(), DropzoneSettingsStore::maxItemsKey,
                                             m_services.settings.maxItems(), this));
    layout->addStretch(1);
}

void DropzoneSettingsPage::showEvent(QShowEvent* event)
{
    // Qt also sends a show event when a minimised window is restored, so the migration has to bear
    // being repeated.
    QWidget::showEvent(event);
    m_services.settings.migrateLegacyCollapse();
}

} // namespace tessarine::widgets::files

#include "moc_DropzoneSettingsPage.cpp"
