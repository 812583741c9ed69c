/*
 * Holds the helpers that the file widgets' views share: text fitting, reading drops, small
 * controls, picture painting, icon lookup, background loading, dragging out and popover sizing.
 * Dropped data passes through fileURLsFromMimeData, which hands plain text to the
 * fileURLFromDroppedText overloads. Pictures come from loadPreview or the workspaceIcon functions
 * and are drawn by paintFilePicture, which prefers a preview to an icon. Most helpers keep no
 * state; FileOpening::shared is the exception, one instance for the whole program. Builders that
 * take callbacks store them in connections tied to the widget they make or are given.
 */
#include "widgets/files/FilesViewKit.h"

#include "platform/work/WorkerPool.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/NativePath.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/workspace/DesktopOpener.h"
#include "settings/FormControls.h"
#include "strip/ImageHelpers.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/PlainButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessarine::widgets::files {

QFont sizedFont(double pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // Qt rejects pixel sizes of zero or less, so a size such as 0.4, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Brings two popovers in line with their flags. The callbacks keep raw pointers to the flags and
// check only that owner is alive, so both flags must live at least as long as owner, typically as
// its members.
void syncPopoverPair(QObject* owner, strip::PopoverAnchor* first, bool& showFirst, strip::PopoverAnchor* second,
                     bool& showSecond, const std::function<QWidget*(std::function<void()> dismiss)>& makeContent,
                     const std::function<void()>& resync)
{
    QPointer<QObject> guard(owner);
    auto sync = [&](strip::PopoverAnchor* anchor, bool presented, bool* flag) {
        anchor->updatePopover(
            presented,
            [guard, flag] {
                // When the popover reports it has closed, only the flag is lowered. The dismiss
                // function given to the content also calls resync, because there the popover is
                // still open and has to be closed by another pass.
                if (guard)
                    *flag = false;
            },
            [guard, flag, makeContent, resync]() -> QWidget* {
                return makeContent([guard, flag, resync] {
                    if (!guard)
                        return;
                    *flag = false;
                    resync();
                });
            });
    };
    // Both closings run before either opening, so switching from one popover to the other in a
    // single call closes the old one first.
    if (!showFirst)
        sync(first, false, &showFirst);
    if (!showSecond)
        sync(second, false, &showSecond);
    if (showFirst)
        sync(first, true, &showFirst);
    if (showSecond)
        sync(second, true, &showSecond);
}

// The left-click anchor's filter is true for every button but the right one, and the right-click
// anchor's for every button but the left. A middle press is therefore true for both.
void handOnOtherButtonPresses(strip::PopoverAnchor* leftClickAnchor, strip::PopoverAnchor* rightClickAnchor)
{
    strip::setItemPressFilter(leftClickAnchor,
                              [](const QPoint&, Qt::MouseButton button) { return button != Qt::RightButton; });
    strip::setItemPressFilter(rightClickAnchor,
                              [](const QPoint&, Qt::MouseButton button) { return button != Qt::LeftButton; });
}

// Fits a name into at most two lines by filling the first with as many whole pieces as fit. With
// room for ten equal characters, "Annual report 2024.pdf" can break after "Annual " but not after
// "report ", so line one is "Annual" and the rest goes to line two, elided.
QString twoLineName(const QString& name, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name);
    qsizetype cut = -1;
    // toNextBoundary returns -1 when no boundary is left, which ends the loop. Each candidate is
    // measured trimmed, so a space at the break does not count against the width.
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < name.size(); at = breaks.toNextBoundary()) {
        if (metrics.horizontalAdvance(name.left(at).trimmed()) > width)
            break;
        cut = at;
    }
    // No break leaves a first line that fits, as with one long word, so the name stays on a single
    // elided line.
    if (cut <= 0)
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    // Eliding in the middle keeps the end of the name, and with it the extension, in view.
    return name.left(cut).trimmed() + QLatin1Char('\n') + metrics.elidedText(name.mid(cut), Qt::ElideMiddle, width);
}

std::optional<QUrl> fileURLFromDroppedText(const QByteArray& bytes)
{
    // A path pasted as bytes keeps them: a name that is no valid text is still that file.
    if (const QByteArray path = bytes.trimmed(); path.startsWith('/'))
        return platform::fileUrlFromNativePath(path);
    return fileURLFromDroppedText(QString::fromUtf8(bytes));
}

std::optional<QUrl> fileURLFromDroppedText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The whole text is the path: "#", "?" and "%" are part of the name, not of a URL.
    if (trimmed.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(trimmed);
    if (trimmed.startsWith(QLatin1String("file:"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            return url;
    }
    return std::nullopt;
}

QList<QUrl> fileURLsFromMimeData(const QMimeData* data)
{
    QList<QUrl> urls;
    if (!data)
        return urls;
    // URLs take precedence even when none is local: a dragged web link yields an empty list and
    // its text is not tried as a path.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                urls.append(url);
        }
        return urls;
    }
    if (data->hasText()) {
        // The raw bytes are preferred because text() would already have decoded them, losing names
        // that are not valid text. text() serves only when there are no such bytes.
        const QByteArray plain = data->data(QStringLiteral("text/plain"));
        if (const std::optional<QUrl> url =
                plain.isEmpty() ? fileURLFromDroppedText(data->text()) : fileURLFromDroppedText(plain))
            urls.append(*url);
    }
    return urls;
}

// A looser test than fileURLsFromMimeData, made without reading the data. A web link or the text
// "hello" passes here and still yields no files, so a drop handler must cope with an empty list.
bool offersFiles(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasText());
}

QPushButton* makeClearAllButton(QWidget* parent, std::function<void()> clear, std::function<void()> dismiss)
{
    auto* button = new QPushButton(QStringLiteral("Clear all"), parent);
    button->setObjectName(QStringLiteral("clearAllButton"));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(220, 50, 47));
    button->setPalette(palette);
    QObject::connect(button, &QPushButton::clicked, button, [clear = std::move(clear), dismiss = std::move(dismiss)] {
        // Clearing may lead to this button being deleted, and the captured functions with it. The
        // local copy stays callable after that.
        const std::function<void()> close = dismiss;
        clear();
        if (close)
            close();
    });
    return button;
}

PlainButton* makeRemoveBadge(double size, std::function<void()> remove, QWidget* parent)
{
    auto* badge = new PlainButton(parent);
    badge->setObjectName(QStringLiteral("removeBadge"));
    // Rounded up to whole pixels: a size of 18.7 gives a 19-pixel badge.
    badge->setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    badge->setCursor(Qt::PointingHandCursor);
    badge->draw = paintRemoveBadge;
    QObject::connect(badge, &QAbstractButton::clicked, badge, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
    return badge;
}

QWidget* makeEmptyDropPrompt(const QString& symbol, const QString& idleText, bool targeted, QWidget* parent)
{
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("emptyDropArea"));
    auto* column = new QVBoxLayout(body);
    column->setSpacing(8);
    column->addWidget(new strip::SymbolView(symbol, 20, body), 0, Qt::AlignHCenter);
    auto* text = settings::makeSecondaryText(targeted ? QStringLiteral("Drop to add") : idleText, body);
    text->setObjectName(QStringLiteral("dropText"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    // Mouse events pass through the prompt and its children to the widget beneath, so the prompt
    // does not block clicks on the area it covers.
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    return body;
}

// Makes a sideways row of tiles without visible scroll bars. fill adds the tiles before the
// stretch, which then takes up spare width and keeps them to the left.
QScrollArea* makeTileRow(const std::function<void(QWidget* row, QHBoxLayout* layout)>& fill, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    fill(row, layout);
    layout->addStretch(1);
    // The scroll area takes ownership of row here, which is why row was made without a parent. The
    // layout must already be installed at this point.
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    return scroll;
}

// The menu is the context of all three actions, so the callbacks are dropped along with it.
void addFileActions(QMenu* menu, std::function<void()> open, std::function<void()> reveal, std::function<void()> remove)
{
    menu->addAction(QStringLiteral("Open"), menu, std::move(open));
    menu->addAction(QStringLiteral("Reveal in Files"), menu, std::move(reveal));
    menu->addSeparator();
    QAction* removing = menu->addAction(QStringLiteral("Remove"), menu, std::move(remove));
    strip::setThemeIcon(removing, QStringLiteral("edit-delete"),
                        menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu), menu->devicePixelRatioF());
}

void addEmptyPopoverText(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    auto* label = settings::makeCaption(text, parent);
    label->setObjectName(QStringLiteral("emptyText"));
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(label);
    layout->addStretch(1);
}

void rebuildOnStripLookChange(settings::WidgetSettingsStore& store, QObject* receiver, std::function<void()> rebuild)
{
    // The three signals must share one signature for this list to compile. Each connection holds
    // its own copy of rebuild and ends when receiver is destroyed.
    for (auto signal : {&settings::WidgetSettingsStore::tessarineMenuBarScaleChanged,
                        &settings::WidgetSettingsStore::tessarineShowBackgroundChanged,
                        &settings::WidgetSettingsStore::tessarineBackgroundPerWidgetChanged})
        QObject::connect(&store, signal, receiver, rebuild);
}

// Scales a zone button and the symbol filling it, and returns the button's side. At s = 1.5 the
// spacing is 6, the frame 39 and the symbol size 30.
int sizeZoneButton(QHBoxLayout* row, QWidget* button, strip::SymbolView* symbol, double s)
{
    row->setSpacing(int(std::lround(4 * s)));
    const int frame = int(std::lround(26 * s));
    button->setFixedSize(frame, frame);
    symbol->setPixelSize(20 * s);
    symbol->setGeometry(0, 0, frame, frame);
    return frame;
}

QGroupBox* makeZoneDisplaySection(platform::UserDefaults& defaults, const QString& collapseKey, bool collapsed,
                                  const QString& maxItemsKey, qint64 maxItems, QWidget* parent)
{
    auto* display = settings::makeSection(QStringLiteral("Display"), parent);
    auto* collapse = new QCheckBox(QStringLiteral("Collapse"), display);
    collapse->setObjectName(QStringLiteral("collapseToggle"));
    collapse->setChecked(collapsed);
    // The callbacks keep this pointer, so the defaults object must outlive the section.
    platform::UserDefaults* store = &defaults;
    QObject::connect(collapse, &QCheckBox::toggled, display,
                     [store, collapseKey](bool on) { store->setBool(collapseKey, on); });
    settings::addRow(display, collapse);
    // The picker's getter and setter both outlive this function and need the same current value,
    // so it lives on the heap and they share it.
    auto shown = std::make_shared<qint64>(maxItems);
    std::vector<std::pair<QString, qint64>> choices;
    for (qint64 value : {3, 5, 10, 15, 20})
        choices.emplace_back(QString::number(value), value);
    settings::addRow(display, settings::makeIntegerPicker(
                                  QStringLiteral("Max items in the strip"), choices, [shown] { return *shown; },
                                  [shown, store, maxItemsKey](qint64 value) {
                                      *shown = value;
                                      store->setInteger(maxItemsKey, value);
                                  },
                                  QStringLiteral("maxItemsPicker"), display));
    return display;
}

bool paintFilePicture(QPainter& painter, const QRect& target, const std::optional<QImage>& preview, const QIcon& icon)
{
    if (preview) {
        // The preview fills the target and the excess is cut off: a 400x200 image in a 48x48
        // target is drawn at 96x48, losing about 24 pixels on each side. Intersecting the clip
        // preserves one the caller has set, such as the tile's rounded corners.
        const QSize scaled = preview->size().scaled(target.size(), Qt::KeepAspectRatioByExpanding);
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        painter.drawImage(QRect(target.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled), *preview);
        painter.restore();
        return true;
    }
    if (!icon.isNull()) {
        // Below 32 pixels icon themes draw files as thin line art that all but vanishes on the strip;
        // their larger pictures are whole coloured pages, which stay legible scaled down.
        constexpr int kSmallestPage = 32;
        if (std::max(target.width(), target.height()) >= kSmallestPage) {
            icon.paint(&painter, target);
            return true;
        }
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Requested at 32 logical pixels for the device's ratio, so at ratio 2 it may hold 64 real
        // pixels. The size is converted back to logical units before it is fitted to the target.
        const QPixmap page = icon.pixmap(QSize(kSmallestPage, kSmallestPage), ratio);
        QSize drawn = page.deviceIndependentSize().toSize();
        drawn.scale(target.size(), Qt::KeepAspectRatio);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(target.center() - QPoint(drawn.width() / 2, drawn.height() / 2), drawn), page);
        painter.restore();
        return true;
    }
    return false;
}

void paintRemoveBadge(QPainter& painter, const QRect& bounds)
{
    // A filled circle with a cross cut out of it, in white over a half-dark disc.
    const QRectF circle = QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.5));
    painter.drawEllipse(circle);
    // For a 17-pixel badge the circle is 16 wide, each arm reaches 3.2 from the centre on both
    // axes, and the stroke is about 1.8. The pen and brush stay changed afterwards.
    const double arm = circle.width() * 0.2;
    const QPointF centre = circle.center();
    painter.setPen(QPen(Qt::white, std::max(1.5, circle.width() / 9), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

void paintDropOutline(QPainter& painter, const QRectF& bounds, double radius, double lineWidth, double dash,
                      const QColor& stroke, const QColor& fill)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke straddles its path, so moving the path in by half the line width keeps the whole
    // outline within bounds.
    const QRectF inner = bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(inner, radius, radius);
    painter.fillPath(shape, fill);
    QPen pen(stroke, lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dash lengths in pen widths, hence the division: a dash of 6 with a 1.5 line
    // becomes 4 units. lineWidth must not be zero.
    pen.setDashPattern({dash / lineWidth, dash / lineWidth});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// Returns the one instance by non-const reference, so a function replaced in it changes for every
// caller. The second function opens the folder that contains the path, so "/a/b.txt" opens "/a".
FileOpening& FileOpening::shared()
{
    static FileOpening opening{
        [](const QUrl& url) { platform::openWithDesktopHandler(url); },
        [](const QString& path) {
            platform::openWithDesktopHandler(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        },
    };
    return opening;
}

// Takes a widget out of its parent at once but deletes it only from the event loop, so a widget
// can be retired from within its own signal handler. It is hidden first because a widget without a
// parent is a top-level window.
void retireWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QIcon workspaceIconForItem(const QString& path, bool isDirectory, int side)
{
    // Drawing a theme's page icon takes milliseconds of SVG work, and telling a type by its contents
    // opens the file: a folder of many such files opened its popover late, a FIFO among them for good.
    // The name gives the type; the picture kit finds and decodes the theme's picture on a worker.
    const int pixels = int(std::lround(side * strip::thumbnailScreenScale()));
    if (isDirectory)
        return strip::themePictureIcon({QStringLiteral("folder")}, QIcon(), pixels);
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
    // Names run from most specific to most general, with a plain text page as last resort. A .txt
    // file's generic name is already "text-x-generic", which is why duplicates are removed.
    QStringList names{type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")};
    names.removeAll(QString());
    names.removeDuplicates();
    return strip::themePictureIcon(names, QIcon(), pixels);
}

QIcon workspaceIconForPath(const QString& path, int side)
{
    // isDir asks the file system, so a caller that already knows the kind can avoid that by using
    // workspaceIconForItem.
    return workspaceIconForItem(path, QFileInfo(path).isDir(), side);
}

QIcon workspaceIconForVolume(const QString& mountPoint, int side)
{
    return strip::themePictureIcon(
        {mountPoint == QLatin1String("/") ? QStringLiteral("drive-harddisk") : QStringLiteral("drive-removable-media")},
        QIcon(), int(std::lround(side * strip::thumbnailScreenScale())));
}

std::optional<QImage> loadPreview(const QString& path, int maxPixels)
{
    if (std::optional<QImage> image = strip::downsampleImage(path, maxPixels))
        return image;
    // When the file cannot be read as an image, a thumbnail is requested at a scale counted in
    // units of 256 pixels and never below 1: 512 gives 2.0 and 128 gives 1.0.
    return strip::thumbnailForFile(path, maxPixels / 256.0 > 1 ? maxPixels / 256.0 : 1.0);
}

// Runs load on the worker pool and passes its result to done on the context's thread. If context
// is destroyed first, done is not called, but load may still be running, so load must not touch
// context or any widget.
void loadImageInBackground(QObject* context, std::function<std::optional<QImage>()> load,
                           std::function<void(std::optional<QImage>)> done)
{
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(context);
    // Connected before the future is set, so that even a very quick load cannot finish unnoticed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&platform::workerPool(), std::move(load)));
}

void dragFileOut(QWidget* source, const QUrl& url, const QPixmap& picture)
{
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    if (!url.isEmpty())
        data->setUrls({url});
    drag->setMimeData(data);
    if (!picture.isNull())
        drag->setPixmap(picture.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // exec returns only when the drag has ended, and events are handled meanwhile. Offering only
    // the copy action keeps a drop target from being granted a move of the original.
    drag->exec(Qt::CopyAction);
}

// Maps an x position to a slot 28 pixels wide and clamps it to the existing ones. With five slots,
// 60 gives 2, -10 gives 0 and 500 gives 4; with no slots there is no result.
std::optional<int> slotAt(double x, int count)
{
    if (count <= 0)
        return std::nullopt;
    const int slot = int(std::trunc(x / 28.0));
    return std::clamp(slot, 0, count - 1);
}

// Shows the folder chooser without blocking; the answer arrives through onPicked, and cancelling
// calls nothing. The panel deletes itself on closing, so a caller that keeps the returned pointer
// should hold it in a QPointer.
QFileDialog* showFolderPanel(const QString& objectName, const QString& title, const QString& message,
                             const QUrl& startDirectory, std::function<void(const QUrl& picked)> onPicked)
{
    auto* panel = new QFileDialog(nullptr, title, startDirectory.toLocalFile());
    panel->setObjectName(objectName);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The message label below is added to the dialog's own grid, which requires the dialog built
    // by Qt rather than the desktop's.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setOption(QFileDialog::ReadOnly);
    panel->setFileMode(QFileDialog::Directory);
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()); grid && !message.isEmpty()) {
        auto* label = new QLabel(message, panel);
        label->setObjectName(QStringLiteral("panelMessage"));
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The built-in dialog reports a path (its URL signals come only from the desktop's own dialog).
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [onPicked = std::move(onPicked)](const QString& path) {
        if (!path.isEmpty() && onPicked)
            onPicked(QUrl::fromLocalFile(path));
    });
    panel->show();
    return panel;
}

int folderPopoverWidth(qint64 itemCount)
{
    const qint64 columns = std::clamp<qint64>(itemCount, 0, 15);
    // Counts 72 per tile, 12 between tiles and 12 at each end, matching FileIconView and
    // makeTileRow. Three items give 216 + 24 + 24 = 264, none gives 24 and is raised to 200, and
    // fifteen or more give 1272.
    const qint64 width = columns * 72 + 24 + std::max<qint64>(columns - 1, 0) * 12;
    return int(std::clamp<qint64>(width, 200, 1920));
}

} // namespace tessarine::widgets::files
