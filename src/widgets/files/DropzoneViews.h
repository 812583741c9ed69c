#pragma once

#include "widgets/files/DropzoneManager.h"
#include "widgets/files/FilesViewKit.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QMimeData;
class QMenu;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class MenuBarRightClickOverlay;
class PopoverAnchor;
} // namespace tessarine::strip

namespace tessarine::widgets::files {

struct DropzoneViewServices {
    DropzoneManager& manager;
    DropzoneSettingsStore& settings;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
};

// Adds every file of a drop; true when at least one was added.
bool acceptFileDrop(DropzoneManager& manager, const QMimeData* data);

void openDroppedFile(DropzoneManager& manager, const DroppedFile& file);
void openOrRemoveDroppedFile(DropzoneManager& manager, const DroppedFile& file);
void revealDroppedFile(DropzoneManager& manager, const DroppedFile& file);

// The pictures of one dropped file: an image file's preview (loaded on a worker) and the desktop's
// icon for a file that still exists.
class DroppedFileImages : public QObject {
    Q_OBJECT
public:
    DroppedFileImages(DropzoneManager& manager, DroppedFile file, bool load, QObject* parent);
    std::optional<QImage> preview;
    QIcon workspaceIcon;
    bool isImage = false;

signals:
    void changed();
};

// One dropped file as a tile: picture (click opens), remove badge, name; it can be dragged out.
class FileIconView : public QWidget {
    Q_OBJECT
public:
    FileIconView(DropzoneViewServices services, DroppedFile file, std::function<void()> onOpen,
                 std::function<void()> onRemove, QWidget* parent = nullptr);

    const DroppedFile& file() const { return m_file; }
    QAbstractButton* thumbnailButton() const { return m_thumbnail; }
    QAbstractButton* removeBadge() const { return m_badge; }
    DroppedFileImages* images() const { return m_images; }
    QString nameText() const;

private:
    DropzoneViewServices m_services;
    DroppedFile m_file;
    DroppedFileImages* m_images;
    QAbstractButton* m_thumbnail;
    QAbstractButton* m_badge;
    QLabel* m_name;
};

// The page view: a drop area listing every dropped file.
class DropzoneWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit DropzoneWidgetView(DropzoneViewServices services, QWidget* parent = nullptr);
    bool isTargeted() const { return m_dropArea->isTargeted(); }
    QList<FileIconView*> tiles() const;
    QWidget* dropArea() const { return m_dropArea; }

private:
    void rebuild();

    DropzoneViewServices m_services;
    FileDropArea* m_dropArea = nullptr;
    QWidget* m_body = nullptr;
};

// The popover: the dropped files as a grid with per-file menus, and "Clear all".
class DropzonePopoverContent : public QWidget {
    Q_OBJECT
public:
    DropzonePopoverContent(DropzoneViewServices services, std::function<void()> onDismissPopover,
                           QWidget* parent = nullptr);
    QList<FileIconView*> tiles() const;
    // The context menu's entries for a tile's file.
    QMenu* makeContextMenu(const DroppedFile& file, QWidget* parent);

private:
    void rebuild();

    DropzoneViewServices m_services;
    std::function<void()> m_onDismissPopover;
    QWidget* m_body = nullptr;
};

// One file in the strip item: a 20-point picture that opens the file and can be dragged out.
class DropzoneBarFileIcon : public QAbstractButton {
    Q_OBJECT
public:
    DropzoneBarFileIcon(DropzoneViewServices services, DroppedFile file, bool preview, QWidget* parent = nullptr);
    const DroppedFile& file() const { return m_file; }
    // Whether the picture drawn is the file's own (preview or icon) rather than the "doc" symbol.
    bool showsFilePicture() const;
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DropzoneViewServices m_services;
    DroppedFile m_file;
    bool m_preview;
    DroppedFileImages* m_images;
    QPoint m_pressPosition;
};

// The strip item: the drop zone symbol and the newest files; files dropped on it are added. A left
// click on the symbol toggles the file list popover, a right click anywhere opens the same list.
class DropzoneMenuBarView : public FileDropStripItem {
    Q_OBJECT
public:
    DropzoneMenuBarView(DropzoneViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~DropzoneMenuBarView() override;

    bool showPopover() const { return m_showPopover; }
    bool showRightClickPopover() const { return m_showRightClickPopover; }
    QAbstractButton* dropzoneButton() const { return m_button; }
    QList<DropzoneBarFileIcon*> fileIcons() const { return m_fileIcons; }
    strip::PopoverAnchor* leftAnchor() const { return m_leftAnchor; }
    strip::PopoverAnchor* rightAnchor() const { return m_rightAnchor; }

    void leftClick();
    void rightClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool takeDrop(const QMimeData* data) override;

private:
    void rebuild();
    void updateAnchors();

    DropzoneViewServices m_services;
    QHBoxLayout* m_row = nullptr;
    QAbstractButton* m_button = nullptr;
    strip::SymbolView* m_symbol = nullptr;
    QList<DropzoneBarFileIcon*> m_fileIcons;
    strip::MenuBarRightClickOverlay* m_overlay = nullptr;
    strip::PopoverAnchor* m_leftAnchor = nullptr;
    strip::PopoverAnchor* m_rightAnchor = nullptr;
    bool m_showPopover = false;
    bool m_showRightClickPopover = false;
};

} // namespace tessarine::widgets::files
