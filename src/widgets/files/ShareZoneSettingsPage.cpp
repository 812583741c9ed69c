/*
 * Builds the configure form in the constructor: an explanatory caption, the shared display
 * section, then a sharing section with one toggle and a footnote. Current values come from the
 * settings store, while the toggle writes to the user defaults under the store's key. Switching it
 * off also starts a new share request on the manager. The older collapse setting is migrated when
 * the page is shown, not when it is built.
 */
#include "widgets/files/ShareZoneSettingsPage.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/SymbolView.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/ShareZoneViews.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

ShareZoneSettingsPage::ShareZoneSettingsPage(ShareZoneViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("shareZoneSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settings::makeCaption(
        QStringLiteral(
            "Drop files onto the Share Zone icon to add them. Left-click the icon with items in Share Zone to "
            "open the share menu for everything stored (including hidden strip items). Left-click "
            "when empty shows a hint popover. Left-click a strip file icon to open the share menu for that "
            "file, anchored to the icon. Right-click the strip for the full file list popover (Clear all and "
            "per-file actions)."),
        this));
    // The toggle's lambda captures this pointer and the manager's, so both objects must outlive
    // the page. The connection itself ends with the page, which is its context object.
    platform::UserDefaults* defaults = &m_services.settings.defaults();

    layout->addWidget(makeZoneDisplaySection(*defaults, ShareZoneSettingsStore::collapseKey,
                                             m_services.settings.collapse(), ShareZoneSettingsStore::maxItemsKey,
                                             m_services.settings.maxItems(), this));

    auto* sharing = settings::makeSection(QStringLiteral("Sharing"), this);
    auto* hide = new QCheckBox(QStringLiteral("Hide after sharing"), sharing);
    hide->setObjectName(QStringLiteral("hideAfterSharingToggle"));
    // Set before the connection below is made, so loading a stored value neither writes it back
    // nor starts a share request.
    hide->setChecked(m_services.settings.hideAfterSharing());
    ShareZoneManager* manager = &m_services.manager;
    connect(hide, &QCheckBox::toggled, this, [defaults, manager](bool on) {
        // Stored before the manager is called, so code that runs from that call finds the key
        // already changed.
        defaults->setBool(ShareZoneSettingsStore::hideAfterSharingKey, on);
        // Hidden files come back, and a share prepared before now hides nothing.
        if (!on)
            manager->beginShareRequest();
    });
    settings::addRow(sharing, hide);
    auto* footer = settings::makeCaption(
        QStringLiteral(
            "When enabled, items you successfully share are hidden in the strip and main widget. The strip's "
            "Share icon opens the share menu directly when anything is stored (including hidden strip items); dropping a "
            "new file removes hidden entries from Share Zone (inbox copies are deleted; originals are unchanged). "
            "Right\u2011click the strip or main widget for the file list popover. If a share is never reported, items "
            "may stay visible."),
        sharing);
    footer->setObjectName(QStringLiteral("sharingFooter"));
    settings::addRow(sharing, footer);
    layout->addWidget(sharing);
    // The stretch takes the spare height, which keeps the sections together at the top of a tall
    // window.
    layout->addStretch(1);
}

// Qt sends a show event each time the page becomes visible, so the migration can be called many
// times in the page's life.
void ShareZoneSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.settings.migrateLegacyCollapse();
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneSettingsPage.cpp"
