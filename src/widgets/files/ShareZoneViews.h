#pragma once

#include "widgets/files/FilesViewKit.h"
#include "widgets/files/ShareZoneManager.h"
#include "widgets/files/ShareZoneSharePicker.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;

namespace tessarine::platform {
class ShareTargets;
class UserDefaults;
} // namespace tessarine::platform
namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class MenuBarRightClickOverlay;
class PopoverAnchor;
class SymbolView;
} // namespace tessarine::strip

namespace tessarine::widgets::files {

struct ShareZoneViewServices {
    ShareZoneManager& manager;
    ShareZoneSettingsStore& settings;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
    platform::ShareTargets& targets;
};

// The one intake of the strip item and the widget view: purges the files hidden after a share (moving
// the counter), then adds every distinct local file the drop names (URL list and text; a file and a
// link to it count once) on the next turn. Web links and other text are left out.
void handleShareZoneDrop(ShareZoneManager& manager, const QMimeData* data);
// A dropped text or URL as a standardized file URL; none for anything else.
std::optional<QUrl> fileURLFromDroppedItem(const QVariant& item);

// Opens or reveals a stored file, holding its access unless it is an inbox copy.
void openShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file);
void revealShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file);

// The pictures of one stored file: an image file's preview (loaded on a worker) and the desktop's
// icon for the file.
class ShareZoneFileImages : public QObject {
    Q_OBJECT
public:
    ShareZoneFileImages(ShareZoneManager& manager, ShareZoneFile file, bool load, QObject* parent);
    std::optional<QImage> previewImage;
    QIcon workspaceIcon;
    bool isImage = false;
    bool fileExists = false;
    // Paints the chosen picture; false when it falls back to the "doc" symbol.
    bool paint(QPainter& painter, const QRect& target) const;

signals:
    void changed();
};

// One stored file as a tile: its picture with a remove badge, its name, and "Not in strip" for a file
// hidden after sharing.
class ShareZoneFileIconView : public QWidget {
    Q_OBJECT
public:
    ShareZoneFileIconView(ShareZoneViewServices services, ShareZoneFile file, std::function<void()> onRemove,
                          bool isHiddenFromStrip, QWidget* parent = nullptr);
    const ShareZoneFile& file() const { return m_file; }
    ShareZoneFileImages* images() const { return m_images; }
    QAbstractButton* removeBadge() const { return m_badge; }
    QString titleText() const;
    bool showsHiddenMark() const { return m_hiddenMark != nullptr; }

private:
    ShareZoneViewServices m_services;
    ShareZoneFile m_file;
    ShareZoneFileImages* m_images;
    QAbstractButton* m_badge;
    QLabel* m_title;
    QLabel* m_hiddenMark = nullptr;
};

// The popover: every stored file in a grid with per-file menus, "Share all" and "Clear all"; a hint
// when nothing is stored. Shares go to the opener's handler when it gives one, else to a menu at the
// footer.
class ShareZonePopoverContent : public QWidget {
    Q_OBJECT
public:
    using ShareHandler = std::function<void(const QList<QUrl>&)>;
    ShareZonePopoverContent(ShareZoneViewServices services, ShareHandler onRequestShareFromMenuBar,
                            std::function<void()> onDismissPopover, QWidget* parent = nullptr);
    QList<ShareZoneFileIconView*> tiles() const;
    QMenu* makeContextMenu(const ShareZoneFile& file, QWidget* parent);
    void requestShare(const QList<QUrl>& urls);
    SharePickerAnchor* footerAnchor() const { return m_footerAnchor; }

private:
    void rebuild();

    ShareZoneViewServices m_services;
    ShareHandler m_onRequestShare;
    std::function<void()> m_onDismissPopover;
    QWidget* m_body = nullptr;
    SharePickerAnchor* m_footerAnchor = nullptr;
    bool m_showSharePicker = false;
    QList<QUrl> m_popoverShareURLs;
};

// One stored file in the strip item: a 20-point picture; a click shares it.
class ShareZoneBarFileIcon : public QAbstractButton {
    Q_OBJECT
public:
    ShareZoneBarFileIcon(ShareZoneViewServices services, ShareZoneFile file, bool preview, double scale,
                         QWidget* parent = nullptr);
    const ShareZoneFile& file() const { return m_file; }
    bool showsFilePicture() const;
    SharePickerAnchor* anchor() const { return m_anchor; }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShareZoneViewServices m_services;
    ShareZoneFile m_file;
    double m_scale;
    ShareZoneFileImages* m_images;
    SharePickerAnchor* m_anchor;
};

// The strip item: the share symbol (the drop target) and the files not hidden after a share. A left
// click shares everything stored (or, with nothing stored, toggles the hint popover); a click on a file
// shares that file; a right click opens the file list.
class ShareZoneMenuBarView : public FileDropStripItem {
    Q_OBJECT
public:
    ShareZoneMenuBarView(ShareZoneViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~ShareZoneMenuBarView() override;

    bool showPopover() const { return m_showPopover; }
    bool showRightClickPopover() const { return m_showRightClickPopover; }
    bool showSharePicker() const { return m_showSharePicker; }
    const QList<QUrl>& shareItems() const { return m_shareItems; }
    std::optional<QUuid> sharePickerAnchorStripFileID() const { return m_anchorFileId; }
    QList<ShareZoneFile> stripFiles() const;
    QAbstractButton* shareButton() const { return m_button; }
    SharePickerAnchor* shareButtonAnchor() const { return m_buttonAnchor; }
    QList<ShareZoneBarFileIcon*> fileIcons() const { return m_fileIcons; }
    strip::PopoverAnchor* hintAnchor() const { return m_hintAnchor; }
    strip::PopoverAnchor* listAnchor() const { return m_listAnchor; }

    void leftClick();
    void rightClick();
    void shareFile(const ShareZoneFile& file);
    void requestShareFromPopover(const QList<QUrl>& urls);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool takeDrop(const QMimeData* data) override;

private:
    void rebuild();
    void updateAnchors();
    void updateSharePickers();

    ShareZoneViewServices m_services;
    QHBoxLayout* m_row = nullptr;
    QAbstractButton* m_button = nullptr;
    strip::SymbolView* m_symbol = nullptr;
    SharePickerAnchor* m_buttonAnchor = nullptr;
    QList<ShareZoneBarFileIcon*> m_fileIcons;
    strip::MenuBarRightClickOverlay* m_overlay = nullptr;
    strip::PopoverAnchor* m_hintAnchor = nullptr;
    strip::PopoverAnchor* m_listAnchor = nullptr;
    bool m_showPopover = false;
    bool m_showRightClickPopover = false;
    bool m_showSharePicker = false;
    QList<QUrl> m_shareItems;
    std::optional<QUuid> m_anchorFileId;
};

// The main view: a sentence, the drop area with every stored file as a tile, and the share button.
class ShareZoneWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit ShareZoneWidgetView(ShareZoneViewServices services, QWidget* parent = nullptr);
    ~ShareZoneWidgetView() override;

    bool isTargeted() const { return m_dropArea->isTargeted(); }
    QList<ShareZoneFileIconView*> tiles() const;
    QWidget* dropArea() const { return m_dropArea; }
    QPushButton* shareButton() const { return m_shareButton; }
    SharePickerAnchor* shareAnchor() const { return m_shareAnchor; }
    strip::PopoverAnchor* popoverAnchor() const { return m_popoverAnchor; }
    bool showRightClickPopover() const { return m_showRightClickPopover; }

    void share();
    void rightClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void updatePopover();

    ShareZoneViewServices m_services;
    FileDropArea* m_dropArea = nullptr;
    QWidget* m_body = nullptr;
    QPushButton* m_shareButton = nullptr;
    SharePickerAnchor* m_shareAnchor = nullptr;
    strip::MenuBarRightClickOverlay* m_overlay = nullptr;
    strip::PopoverAnchor* m_popoverAnchor = nullptr;
    bool m_showRightClickPopover = false;
    QList<QUrl> m_sharePickerURLs;
};

} // namespace tessarine::widgets::files
