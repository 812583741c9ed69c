/*
 * Shows one folder's recent entries and keeps access to that folder for as long as the widget
 * needs it. Opening the scope resolves the folder's location, tries to start its grant and begins
 * a background listing, whose updates fill the section and emit itemsChanged(). Picking another
 * folder saves a bookmark, then closes and reopens the scope so that the new location is listed.
 * Access that was started is stopped on reload and on destruction.
 */
#include "widgets/files/QuickFilesPopoverContent.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/ItemPressFilter.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/QuickFilesSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

QuickFilesPopoverContent::QuickFilesPopoverContent(QuickFilesViewServices services, QuickFileFolder folder,
                                                   std::function<void()> onFileOpen, QWidget* parent)
    : QWidget(parent), m_services(services), m_folder(folder), m_onFileOpen(std::move(onFileOpen))
{
    setObjectName(QStringLiteral("quickFilesPopover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    const QString emptyMessage = folder == QuickFileFolder::screenshots
                                     ? QStringLiteral("No recent screenshots on Desktop or folder is inaccessible.")
                                     : QStringLiteral("Folder is empty or inaccessible.");
    m_section = new FolderSection({symbolName(folder), displayName(folder), emptyMessage,
                                   QStringLiteral("Select Folder to Grant Access"),
                                   [this] {
                                       // The location is looked up at the click, so a bookmark
                                       // saved since the popover opened is followed.
                                       FileOpening::shared().openURL(m_services.quickFiles.folderURL(m_folder));
                                       if (m_onFileOpen)
                                           m_onFileOpen();
                                   },
                                   [this] { selectFolderForAccess(); }},
                                  m_services.defaults, this);
    layout->addWidget(m_section);
    layout->addStretch(1);
    setMaximumHeight(280);
    // Comes last because the listing it starts reports into m_section.
    openFolderScope();
}

QuickFilesPopoverContent::~QuickFilesPopoverContent()
{
    // The listing is told to stop before the access it may be reading under is given back.
    m_listing.cancel();
    closeFolderScope();
}

void QuickFilesPopoverContent::openFolderScope()
{
    const QUrl url = m_services.quickFiles.folderURL(m_folder);
    // The location is remembered because folderURL() may answer another one once a new bookmark is
    // saved, and access must be stopped for the one it was started on.
    m_scopedDirectory = url;
    // False when the folder has no bookmark and url is its default location; the listing is still
    // tried then.
    m_holdsScope = m_services.quickFiles.startFolderAccess(url, m_folder);
    loadItems();
}

void QuickFilesPopoverContent::closeFolderScope()
{
    // Only a successful start is matched by a stop. Resetting both members afterwards makes a
    // second call do nothing.
    if (m_holdsScope && m_scopedDirectory)
        m_services.quickFiles.grants().stopAccess(m_scopedDirectory->toLocalFile());
    m_holdsScope = false;
    m_scopedDirectory.reset();
}

void QuickFilesPopoverContent::loadItems()
{
    // A reload can come while an earlier listing runs; its late results must not replace the new
    // ones.
    m_listing.cancel();
    // Passing m_holdsScope tells the store that access is already started, so it does not start it
    // a second time.
    m_listing = m_services.quickFiles.listFolderInBackground(this, m_folder, m_holdsScope,
                                                             [this](const QList<FolderItem>& items, bool finished) {
                                                                 // Each update carries the whole list so far, so it
                                                                 // replaces the old items instead of being appended.
                                                                 m_items = items;
                                                                 m_loaded = finished;
                                                                 m_section->setItems(m_items, m_onFileOpen, finished);
                                                                 emit itemsChanged();
                                                             });
}

void QuickFilesPopoverContent::reloadFolder()
{
    closeFolderScope();
    openFolderScope();
}

void QuickFilesPopoverContent::selectFolderForAccess()
{
    // The popover may be gone by the time a folder is picked. The store is captured separately, so
    // the bookmark is saved even then, and only the reload is skipped.
    QPointer<QuickFilesPopoverContent> self(this);
    QuickFilesStore* store = &m_services.quickFiles;
    const QuickFileFolder folder = m_folder;
    showFolderPanel(QStringLiteral("quickFilesFolderPanel"),
                    QStringLiteral("Select ") + displayName(folder) + QStringLiteral(" Folder"), {},
                    store->folderURL(folder), [self, store, folder](const QUrl& picked) {
                        store->saveBookmark(picked, folder);
                        if (self)
                            self->reloadFolder();
                    });
}

} // namespace tessarine::widgets::files

#include "moc_QuickFilesPopoverContent.cpp"
