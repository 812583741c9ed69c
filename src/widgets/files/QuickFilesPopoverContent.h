#pragma once

#include "widgets/files/FolderSection.h"
#include "widgets/files/QuickFilesViews.h"

namespace tessarine::widgets::files {

// The popover for one folder: its newest entries as a row of cells, or the empty row with the grant
// button. It holds the folder's grant while it exists.
class QuickFilesPopoverContent : public QWidget {
    Q_OBJECT
public:
    QuickFilesPopoverContent(QuickFilesViewServices services, QuickFileFolder folder, std::function<void()> onFileOpen,
                             QWidget* parent = nullptr);
    ~QuickFilesPopoverContent() override;

    QuickFileFolder folder() const { return m_folder; }
    // The entries shown: what the listing found so far, all of it once isLoaded().
    const QList<FolderItem>& items() const { return m_items; }
    bool isLoaded() const { return m_loaded; }
    FolderSection* section() const { return m_section; }
    bool holdsFolderScope() const { return m_holdsScope; }
    void selectFolderForAccess();
    void reloadFolder();

signals:
    void itemsChanged();

private:
    void openFolderScope();
    void closeFolderScope();
    void loadItems();

    QuickFilesViewServices m_services;
    QuickFileFolder m_folder;
    std::function<void()> m_onFileOpen;
    FolderSection* m_section = nullptr;
    QList<FolderItem> m_items;
    bool m_loaded = false;
    FolderListing m_listing;
    std::optional<QUrl> m_scopedDirectory;
    bool m_holdsScope = false;
};

} // namespace tessarine::widgets::files
