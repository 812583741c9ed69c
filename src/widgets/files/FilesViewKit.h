#pragma once

#include "strip/SymbolView.h"
#include "widgets/files/QuickFilesStore.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tessarine::platform {
class UserDefaults;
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
    void setItems(const QList<FolderItem>& items, const std::function<void()>& onFileOpen);
    QList<FolderItemGridCell*> cells() const;

private:
    FolderSectionParts m_parts;
    platform::UserDefaults& m_defaults;
    QWidget* m_body = nullptr;
};

// The popover's width for n columns of cells (n at most 15): at least 200, at most 1920.
int folderPopoverWidth(qint64 itemCount);

} // namespace tessarine::widgets::files
