#pragma once

#include "strip/SymbolView.h"
#include "widgets/files/QuickFilesStore.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QGroupBox;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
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

class PlainButton;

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
// A file's name in at most two lines of `width`: broken where text may break (after a space or a
// hyphen, never inside a word), the middle of a longer rest left out; a name with no such place on
// its first line stays one line, its middle left out. Every line fits the width, so a centred line
// never loses its first letter.
QString twoLineName(const QString& name, const QFontMetrics& metrics, int width);
QColor withAlpha(QColor color, double alpha);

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
// The same from the text's bytes, which an absolute path keeps whole (a name that is no valid text).
std::optional<QUrl> fileURLFromDroppedText(const QByteArray& bytes);
// The local file URLs a drop carries, from its URL list or else its text.
QList<QUrl> fileURLsFromMimeData(const QMimeData* data);
// Whether a drag offers what a drop may bring files in (a URL list or a text), from its types alone:
// what they hold is known only once dropped.
bool offersFiles(const QMimeData* data);

// The popovers' "Clear all": it runs `clear` and then the dismissal it had when clicked (the popover's
// content may go away while the list empties).
QPushButton* makeClearAllButton(QWidget* parent, std::function<void()> clear, std::function<void()> dismiss);

// The file tiles' menu entries both zones share: Open, Reveal, and Remove after a separator.
void addFileActions(QMenu* menu, std::function<void()> open, std::function<void()> reveal,
                    std::function<void()> remove);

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

// The desktop's icon for a file or folder, as drawn in a square of `side` points: the theme's icon of
// the type its name gives (the file is never read), else a generic one, through the picture kit:
// nothing draws until a worker has decoded it. A view that shows it repaints when it arrives
// (strip::repaintWhenPicturesArrive).
QIcon workspaceIconForItem(const QString& path, bool isDirectory, int side = 48);
// The same for a path not yet known to be a folder (one look at it).
QIcon workspaceIconForPath(const QString& path, int side = 48);
// The desktop's icon for a mounted volume, through the picture kit as well.
QIcon workspaceIconForVolume(const QString& mountPoint, int side = 24);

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

// The slot a click at x picks among n icons 24 wide with 4 between them: the last for clicks past
// the end, the first for clicks before the start; none without icons.
std::optional<int> slotAt(double x, int count);

// A non-modal folder panel (directories only, no folder creation) that reports the picked folder.
// The panel is a window of its own (a closing popover does not take it along) and deletes itself
// when closed.
QFileDialog* showFolderPanel(const QString& objectName, const QString& title, const QString& message,
                             const QUrl& startDirectory, std::function<void(const QUrl& picked)> onPicked);

// The popover's width for n columns of cells (n at most 15): at least 200, at most 1920.
int folderPopoverWidth(qint64 itemCount);

} // namespace tessarine::widgets::files
