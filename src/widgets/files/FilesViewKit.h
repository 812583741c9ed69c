#pragma once

#include "strip/DropTargetFlags.h"
#include "strip/SymbolView.h"
#include "widgets/files/QuickFilesStore.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QGridLayout;
class QGroupBox;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;
class QMimeData;
class QPushButton;

namespace tessarine::platform {
class UserDefaults;
}
namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::files {

// Where the file widgets hand files and folders to the desktop. The program puts its own file opener
// (with its grants and fallbacks) here at start; tests record.
struct FileOpening {
    // Opens a file or folder the way a double click in the file manager would.
    std::function<void(const QUrl& url)> openURL;
    // Shows the file selected in the file manager, else opens its folder.
    std::function<void(const QString& path)> revealInFileManager;

    static FileOpening& shared();
};

QFont sizedFont(double pixelSize, QFont::Weight weight = QFont::Normal);
QColor withAlpha(QColor color, double alpha);

// A button that draws only what its owner paints over it, and can start a drag.
class PlainButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    std::function<void(QPainter&, const QRect&)> draw;
    std::function<void()> onDrag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_press;
};

// A tile's remove button: the remove badge in a square of `size`, running `remove` when clicked.
PlainButton* makeRemoveBadge(double size, std::function<void()> remove, QWidget* parent);

// A zone page's drop area while it holds no files: the zone's symbol over "Drop to add" while a drag
// hovers, else `idleText`. It lets clicks and drops through to the area.
QWidget* makeEmptyDropPrompt(const QString& symbol, const QString& idleText, bool targeted, QWidget* parent);
// A zone page's row of file tiles, scrolling sideways; `fill` adds the tiles to the row's layout, made
// with the row as their parent.
QScrollArea* makeTileRow(const std::function<void(QWidget* row, QHBoxLayout* layout)>& fill, QWidget* parent);

// A file's picture in `target`: an image's preview filling it (cropped), else the file's icon fitted in.
// False when there is neither, so the caller draws its symbol.
bool paintFilePicture(QPainter& painter, const QRect& target, const std::optional<QImage>& preview, const QIcon& icon);

// A tile's remove badge: a cross on a half-dark disc.
void paintRemoveBadge(QPainter& painter, const QRect& bounds);
// The dashed drop area's frame and fill, for the page views and the strip items.
void paintDropOutline(QPainter& painter, const QRectF& bounds, double radius, double lineWidth, double dash,
                      const QColor& stroke, const QColor& fill);

// Keeps a strip item's two popovers (its left-click and its right-click one) in step with their flags;
// the withdrawn one closes first, so only one is ever open. A popover's content gets the action that
// closes it (clearing its flag, then `resync`); a popover closed from outside only clears its flag.
void syncPopoverPair(QObject* owner, strip::PopoverAnchor* first, bool& showFirst, strip::PopoverAnchor* second,
                     bool& showSecond, const std::function<QWidget*(std::function<void()> dismiss)>& makeContent,
                     const std::function<void()>& resync);

// For a strip item whose left click opens `leftClickAnchor`'s popover and whose right click opens
// `rightClickAnchor`'s: while one is open, a press of the other button on the item closes it and then
// reaches the item, so the other popover opens; a press of the same button only closes it.
void handOnOtherButtonPresses(strip::PopoverAnchor* leftClickAnchor, strip::PopoverAnchor* rightClickAnchor);

// A dropped item's text as a file URL: an absolute path is that path exactly, "file:" text is a URL,
// anything else is none.
std::optional<QUrl> fileURLFromDroppedText(const QString& text);
// The local file URLs a drop carries, from its URL list or else its text.
QList<QUrl> fileURLsFromMimeData(const QMimeData* data);
// Whether a drag carries anything a drop would take.
bool carriesFiles(const QMimeData* data);

// A strip item that takes file drops: while a drag with files hovers it publishes the strip's
// drop-target flag, and without per-widget backgrounds it draws its own dashed outline (accent while
// targeted). Inside the configure window's preview it takes no drops.
class FileDropStripItem : public QWidget {
public:
    FileDropStripItem(strip::DropTargetKind kind, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                      QWidget* parent);
    bool isTargeted() const { return m_targeted; }
    // Both strip background settings on: the strip's chrome draws the outline.
    bool usesPerWidgetBackground() const;
    // The menu-bar scale, 1 in the preview.
    double itemScale() const;

protected:
    // A drop over the item (never in the preview); true when it was taken.
    virtual bool takeDrop(const QMimeData* data) = 0;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    const bool m_preview;

private:
    void setTargeted(bool targeted);

    strip::DropTargetKind m_kind;
    settings::WidgetSettingsStore& m_store;
    bool m_targeted = false;
};

// A page view's dashed drop area: it takes drags that carry files, tells its owner when one comes or
// goes, and hands it the drop (true when taken). Its layout holds the owner's content.
class FileDropArea : public QWidget {
public:
    explicit FileDropArea(QWidget* parent);
    bool isTargeted() const { return m_targeted; }
    std::function<void()> onTargetedChanged;
    std::function<bool(const QMimeData* data)> onDrop;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    bool m_targeted = false;
};

// The popovers' scrolling grid of file tiles: three columns (they fill the 240-point popover), at most
// 180 high. Tiles are made with body() as their parent, then added in order.
class TileGrid {
public:
    explicit TileGrid(QWidget* parent);
    QWidget* body() const { return m_body; }
    // Adds the next tile; a right click on it pops up the menu `makeMenu` builds.
    void add(QWidget* tile, std::function<QMenu*(QWidget* tile)> makeMenu);
    QScrollArea* scroll() const { return m_scroll; }

private:
    QScrollArea* m_scroll;
    QWidget* m_body;
    QGridLayout* m_layout;
    int m_count = 0;
};

// A push button with a symbol drawn in its text colour, drawn again when the look turns light or dark.
class SymbolPushButton : public QPushButton {
public:
    SymbolPushButton(QString symbol, const QString& text, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();
    QString m_symbol;
};

// The popovers' "Clear all": it runs `clear` and then the dismissal it had when clicked (the popover's
// content may go away while the list empties).
QPushButton* makeClearAllButton(QWidget* parent, std::function<void()> clear, std::function<void()> dismiss);

// The file tiles' menu entries both zones share: Open, Reveal, and Remove after a separator.
void addFileActions(QMenu* menu, std::function<void()> open, std::function<void()> reveal, std::function<void()> remove);

// A file popover's text while it has no files, with room around it.
void addEmptyPopoverText(QVBoxLayout* layout, const QString& text, QWidget* parent);

// The zones' strip item: the symbol button at the strip's scale, then the file icons; `rebuild` runs
// whenever the scale or the item backgrounds change.
void rebuildOnStripLookChange(settings::WidgetSettingsStore& store, QObject* receiver, std::function<void()> rebuild);
// Sizes the zone button and its symbol for scale `s`; gives the button's side.
int sizeZoneButton(QHBoxLayout* row, QWidget* button, strip::SymbolView* symbol, double s);

// A zone's "Display" settings: "Collapse" and the most file icons the strip shows, stored under the keys
// given; `collapsed` and `maxItems` are the values shown at first.
QGroupBox* makeZoneDisplaySection(platform::UserDefaults& defaults, const QString& collapseKey, bool collapsed,
                                  const QString& maxItemsKey, qint64 maxItems, QWidget* parent);

// Takes a widget out of its window at once and deletes it on the next turn, so a view can rebuild from
// inside a click of one of the widgets it replaces.
void retireWidget(QWidget* widget);

// The desktop's icon for a file or folder: its MIME type's theme icon, else a generic one.
QIcon workspaceIconForPath(const QString& path);
// The desktop's icon for a mounted volume.
QIcon workspaceIconForVolume(const QString& mountPoint);

// One entry the Files and Drives popovers show: a listed entry as it is.
using FolderItem = QuickFileItem;

// The picture of an image file for a cell or tile, made on a worker: decoded, oriented and scaled to
// at most maxPixels, else the desktop's cached thumbnail. None when neither gives one.
std::optional<QImage> loadPreview(const QString& path, int maxPixels);

// Runs `load` on a worker and hands its result to `done` on the main thread, unless `context` went
// away first.
void loadImageInBackground(QObject* context, std::function<std::optional<QImage>()> load,
                           std::function<void(std::optional<QImage>)> done);

// Starts a drag that carries the file's URL (text/uri-list); nothing for an empty URL.
void dragFileOut(QWidget* source, const QUrl& url, const QPixmap& picture);

// One thumbnail of a folder listing: a preview for image files (rounded), else the file's icon, and
// the name on up to two lines. A click opens the item, then runs onOpen; it can be dragged out.
class FolderItemGridCell : public QAbstractButton {
    Q_OBJECT
public:
    FolderItemGridCell(FolderItem item, platform::UserDefaults& defaults, std::function<void()> onOpen,
                       QWidget* parent = nullptr);

    const FolderItem& item() const { return m_item; }
    bool showsImagePreview() const;
    // Whether a preview has arrived (and is drawn instead of the icon).
    bool hasPreviewImage() const { return m_preview.has_value(); }
    // Whether its preview is still being made (false once it came, or could not be made).
    bool isPreviewPending() const { return m_previewPending; }
    // The picture's side: 52 with a preview, 48 with an icon.
    int pictureSide() const { return showsImagePreview() ? 52 : 48; }
    QString elidedName() const;
    QSize sizeHint() const override;

signals:
    void previewLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    FolderItem m_item;
    platform::UserDefaults& m_defaults;
    std::function<void()> m_onOpen;
    std::optional<QImage> m_preview;
    bool m_previewPending = false;
    QIcon m_icon;
    QPoint m_pressPosition;
};

// The slot a click at x picks among n icons 24 wide with 4 between them: the last for clicks past
// the end, the first for clicks before the start; none without icons.
std::optional<int> slotAt(double x, int count);

// Catches left and right presses over a row of icons and reports the slot.
class ClickCatcher : public QWidget {
    Q_OBJECT
public:
    explicit ClickCatcher(QWidget* parent = nullptr);
    int count = 0;
    std::function<void(int slot)> onLeftClick;
    std::function<void(int slot)> onRightClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A non-modal folder panel (directories only, no folder creation) that reports the picked folder.
// The panel is a window of its own (a closing popover does not take it along) and deletes itself
// when closed.
QFileDialog* showFolderPanel(const QString& objectName, const QString& title,
                             const QString& message, const QUrl& startDirectory,
                             std::function<void(const QUrl& picked)> onPicked);

// The section of a folder popover: a header (symbol, name, "Open"), then a scrolling row of cells,
// or a line saying the folder is empty with a button that grants access.
struct FolderSectionParts {
    QString symbol;
    QString title;
    QString emptyMessage;
    QString grantTitle;
    std::function<void()> onOpenFolder;
    std::function<void()> onGrant;
};
class FolderSection : public QWidget {
    Q_OBJECT
public:
    FolderSection(FolderSectionParts parts, platform::UserDefaults& defaults, QWidget* parent = nullptr);
    // The row of cells. While the listing is still running (`complete` false) an empty list shows
    // nothing rather than the empty message; the same items again keep the cells they have.
    void setItems(const QList<FolderItem>& items, const std::function<void()>& onFileOpen, bool complete = true);
    QList<FolderItemGridCell*> cells() const;

private:
    FolderSectionParts m_parts;
    platform::UserDefaults& m_defaults;
    QWidget* m_body = nullptr;
    std::optional<QList<FolderItem>> m_shown;
};

// The popover's width for n columns of cells (n at most 15): at least 200, at most 1920.
int folderPopoverWidth(qint64 itemCount);

} // namespace tessarine::widgets::files
