/*
 * Fills the drives popover with one volume's items. The constructor builds the section and then
 * opens the folder scope: the volume is resolved to a folder, access is started, and a background
 * listing reports its items back to the section. After a grant, reload releases that scope and
 * opens a new one. Access that was started is given back before a new scope replaces it and on
 * destruction.
 */
#include "widgets/files/DrivesPopoverContent.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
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

DrivesPopoverContent::DrivesPopoverContent(DrivesViewServices services, QUrl volumeURL,
                                           std::function<void()> onFileOpen, QWidget* parent)
    : QWidget(parent), m_services(services), m_volumeURL(std::move(volumeURL)), m_onFileOpen(std::move(onFileOpen))
{
    setObjectName(QStringLiteral("drivesPopover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    const QString name = m_services.monitor.volumeDisplayName(m_volumeURL);
    // A grant may be answered after the popover has closed, so the callback checks this pointer
    // before it reloads.
    QPointer<DrivesPopoverContent> self(this);
    m_section = new FolderSection({QStringLiteral("externaldrive.fill"), name,
                                   QStringLiteral("Folder is empty or inaccessible."), QStringLiteral("Grant access…"),
                                   [this] {
                                       openDrive(m_services, m_volumeURL);
                                       if (m_onFileOpen)
                                           m_onFileOpen();
                                   },
                                   [this, name, self] {
                                       grantDriveAccess(m_services, m_volumeURL, name, [self] {
                                           if (self)
                                               self->reload();
                                       });
                                   }},
                                  m_services.defaults, this);
    layout->addWidget(m_section);
    layout->addStretch(1);
    setMaximumHeight(280);
    openFolderScope();
}

DrivesPopoverContent::~DrivesPopoverContent()
{
    // The listing is cancelled before the access it reads under is given back.
    m_listing.cancel();
    releaseFolderScope();
}

void DrivesPopoverContent::openFolderScope()
{
    const QUrl folder = m_services.monitor.resolvedDriveURL(m_volumeURL);
    m_scopedDirectory = folder;
    // Set before loadItems, which passes it on to the listing.
    m_holdsScope = m_services.monitor.startDriveAccess(m_volumeURL, folder);
    loadItems();
}

void DrivesPopoverContent::releaseFolderScope()
{
    // Access is stopped just where it was started, and for the folder it was started with, which
    // may differ from what the volume resolves to now. Clearing both fields makes a second call do
    // nothing.
    if (m_holdsScope && m_scopedDirectory)
        m_services.monitor.grants().stopAccess(m_scopedDirectory->toLocalFile());
    m_holdsScope = false;
    m_scopedDirectory.reset();
}

void DrivesPopoverContent::reload()
{
    // Released first, because opening overwrites the folder and flag that the release needs.
    releaseFolderScope();
    openFolderScope();
}

void DrivesPopoverContent::loadItems()
{
    const QUrl folder = m_services.monitor.resolvedDriveURL(m_volumeURL);
    // Drops a listing still under way, so its items do not land on top of the new ones.
    m_listing.cancel();
    m_listing = m_services.quickFiles.listItemsInBackground(
        this, folder, m_services.monitor.hasDriveBookmark(m_volumeURL), m_holdsScope, false,
        drivesSettings::effectiveItemCount(m_services.store), false,
        [this](const QList<FolderItem>& items, bool finished) {
            // Each report replaces the items whole. One that is not finished leaves m_loaded
            // false, and the section is told the same.
            m_items = items;
            m_loaded = finished;
            m_section->setItems(m_items, m_onFileOpen, finished);
            emit itemsChanged();
        });
}

} // namespace tessarine::widgets::files

#include "moc_DrivesPopoverContent.cpp"
