#pragma once

#include "widgets/files/FilesViewKit.h"
#include "widgets/files/QuickFilesStore.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;
class QHBoxLayout;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::files {

// What the Files views read; tests build them on isolated instances.
struct QuickFilesViewServices {
    QuickFilesStore& quickFiles;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
};

// Opens the folder in the file manager, and the first enabled folder (home without one).
void openFolderInFinder(const QuickFilesViewServices& services, QuickFileFolder folder);
void openFiles(const QuickFilesViewServices& services);
// What the full view and the page say first, and their button that opens the first enabled folder.
QString quickFilesHowTo();
QPushButton* makeOpenFilesButton(QWidget* parent, std::function<void()> action);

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

// The strip item: one icon per enabled folder. A left click opens that folder's popover (another
// folder's replaces it); a right click opens the folder.
class QuickFilesMenuBarView : public QWidget {
    Q_OBJECT
public:
    QuickFilesMenuBarView(QuickFilesViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~QuickFilesMenuBarView() override;

    QList<QuickFileFolder> shownFolders() const { return m_folders; }
    bool showPopover() const { return m_showPopover; }
    std::optional<QuickFileFolder> showPopoverForFolder() const { return m_popoverFolder; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    ClickCatcher* clickCatcher() const { return m_catcher; }
    QList<strip::SymbolView*> icons() const { return m_icons; }
    QSize popoverSize() const;

    void leftClick(QuickFileFolder folder);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void updateAnchor();

    QuickFilesViewServices m_services;
    bool m_preview;
    QHBoxLayout* m_row = nullptr;
    QList<strip::SymbolView*> m_icons;
    QList<QuickFileFolder> m_folders;
    ClickCatcher* m_catcher = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    bool m_showPopover = false;
    std::optional<QuickFileFolder> m_popoverFolder;
};

// The full view: how the strip item works, and "Open Files".
class QuickFilesWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit QuickFilesWidgetView(QuickFilesViewServices services, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::files
