#pragma once

#include "widgets/files/DrivesVolumeMonitor.h"
#include "widgets/files/FilesViewKit.h"
#include "widgets/files/QuickFilesStore.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::files {

struct DrivesViewServices {
    DrivesVolumeMonitor& monitor;
    QuickFilesStore& quickFiles;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
};

// Opens the volume's granted folder (else the volume) in the file manager.
void openDrive(const DrivesViewServices& services, const QUrl& volumeURL);
// The grant panel for a volume; `onGranted` runs after a folder was picked.
void grantDriveAccess(const DrivesViewServices& services, const QUrl& volumeURL, const QString& displayName,
                      std::function<void()> onGranted);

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

// The strip item: one icon per listed volume, or the placeholder symbol for the root volume.
class DrivesMenuBarView : public QWidget {
    Q_OBJECT
public:
    DrivesMenuBarView(DrivesViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~DrivesMenuBarView() override;

    QList<QUrl> shownVolumes() const { return m_volumes; }
    bool showPopover() const { return m_showPopover; }
    std::optional<QUrl> popoverVolume() const { return m_popoverVolume; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    ClickCatcher* clickCatcher() const { return m_catcher; }
    QList<QWidget*> icons() const { return m_icons; }
    QSize popoverSize() const;

    void leftClick(const QUrl& volumeURL);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void updateAnchor();

    DrivesViewServices m_services;
    bool m_preview;
    QHBoxLayout* m_row = nullptr;
    QList<QWidget*> m_icons;
    QList<QUrl> m_volumes;
    ClickCatcher* m_catcher = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    bool m_showPopover = false;
    std::optional<QUrl> m_popoverVolume;
};

class DrivesWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit DrivesWidgetView(DrivesViewServices services, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    DrivesViewServices m_services;
    QWidget* m_button = nullptr;
};

} // namespace tessarine::widgets::files
