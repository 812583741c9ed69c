#pragma once

#include "widgets/files/DrivesViews.h"
#include "widgets/files/FolderSection.h"

namespace tessarine::widgets::files {

// The popover for one volume: its granted folder's newest entries, in the Files order.
class DrivesPopoverContent : public QWidget {
    Q_OBJECT
public:
    DrivesPopoverContent(DrivesViewServices services, QUrl volumeURL, std::function<void()> onFileOpen,
                         QWidget* parent = nullptr);
    ~DrivesPopoverContent() override;

    // The entries shown: what the listing found so far, all of it once isLoaded().
    const QList<FolderItem>& items() const { return m_items; }
    bool isLoaded() const { return m_loaded; }
    FolderSection* section() const { return m_section; }
    bool holdsFolderScope() const { return m_holdsScope; }
    void reload();

signals:
    void itemsChanged();

private:
    void openFolderScope();
    void releaseFolderScope();
    void loadItems();

    DrivesViewServices m_services;
    QUrl m_volumeURL;
    std::function<void()> m_onFileOpen;
    FolderSection* m_section = nullptr;
    QList<FolderItem> m_items;
    bool m_loaded = false;
    FolderListing m_listing;
    std::optional<QUrl> m_scopedDirectory;
    bool m_holdsScope = false;
};

} // namespace tessarine::widgets::files
