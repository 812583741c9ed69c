#include "widgets/files/FilesViewKit.h"

#include "platform/work/WorkerPool.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlatformWords.h"
#include "settings/FormControls.h"
#include "strip/ImageHelpers.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
#include "strip/PopoverAnchor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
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
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (draw)
        draw(painter, rect());
}

void PlainButton::mousePressEvent(QMouseEvent* event)
{
    m_press = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void PlainButton::mouseMoveEvent(QMouseEvent* event)
{
    if (onDrag && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_press).manhattanLength() >= QApplication::startDragDistance()) {
        setDown(false);
        onDrag();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void syncPopoverPair(QObject* owner, strip::PopoverAnchor* first, bool& showFirst, strip::PopoverAnchor* second,
                     bool& showSecond, const std::function<QWidget*(std::function<void()> dismiss)>& makeContent,
                     const std::function<void()>& resync)
{
    QPointer<QObject> guard(owner);
    auto sync = [&](strip::PopoverAnchor* anchor, bool presented, bool* flag) {
        anchor->updatePopover(
            presented,
            [guard, flag] {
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
    if (!showFirst)
        sync(first, false, &showFirst);
    if (!showSecond)
        sync(second, false, &showSecond);
    if (showFirst)
        sync(first, true, &showFirst);
    if (showSecond)
        sync(second, true, &showSecond);
}

void handOnOtherButtonPresses(strip::PopoverAnchor* leftClickAnchor, strip::PopoverAnchor* rightClickAnchor)
{
    strip::setItemPressFilter(leftClickAnchor, [](const QPoint&, Qt::MouseButton button) {
        return button != Qt::RightButton;
    });
    strip::setItemPressFilter(rightClickAnchor, [](const QPoint&, Qt::MouseButton button) {
        return button != Qt::LeftButton;
    });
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
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                urls.append(url);
        }
        return urls;
    }
    if (data->hasText()) {
        if (const std::optional<QUrl> url = fileURLFromDroppedText(data->text()))
            urls.append(*url);
    }
    return urls;
}

bool carriesFiles(const QMimeData* data)
{
    return !fileURLsFromMimeData(data).isEmpty();
}

FileDropStripItem::FileDropStripItem(strip::DropTargetKind kind, settings::WidgetSettingsStore& store,
                                     bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_preview(configureMenuBarPreview), m_kind(kind), m_store(store)
{
    setAcceptDrops(!m_preview);
}

double FileDropStripItem::itemScale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

bool FileDropStripItem::usesPerWidgetBackground() const
{
    return m_store.tessarineShowBackground() && m_store.tessarineBackgroundPerWidget();
}

void FileDropStripItem::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    strip::publishDropTarget(this, m_kind, targeted);
    update();
}

void FileDropStripItem::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_preview || !carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void FileDropStripItem::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void FileDropStripItem::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    if (!m_preview && takeDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileDropStripItem::paintEvent(QPaintEvent*)
{
    if (usesPerWidgetBackground())
        return;
    QPainter painter(this);
    const double s = itemScale();
    paintDropOutline(painter, QRectF(rect()), 6 * s, std::max(1.5 * s, 1.0), 3 * s,
                     m_targeted ? palette().color(QPalette::Highlight) : QColor::fromRgbF(1, 1, 1, 0.3),
                     m_targeted ? QColor::fromRgbF(1, 1, 1, 0.1) : QColor(Qt::transparent));
}

FileDropArea::FileDropArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropArea"));
    setMinimumHeight(140);
    setAcceptDrops(true);
    new QVBoxLayout(this);
}

void FileDropArea::setTargeted(bool targeted)
{
    m_targeted = targeted;
    update();
    if (onTargetedChanged)
        onTargetedChanged();
}

void FileDropArea::dragEnterEvent(QDragEnterEvent* event)
{
    if (!carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void FileDropArea::dropEvent(QDropEvent* event)
{
    if (onDrop && onDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
    setTargeted(false);
}

void FileDropArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor accent = palette().color(QPalette::Highlight);
    paintDropOutline(painter, QRectF(rect()), 8, 1.5, 3,
                     m_targeted ? accent : withAlpha(palette().color(QPalette::WindowText), 0.2),
                     m_targeted ? withAlpha(accent, 0.1) : withAlpha(Qt::gray, 0.15));
}

TileGrid::TileGrid(QWidget* parent)
    : m_scroll(new QScrollArea(parent)), m_body(new QWidget), m_layout(new QGridLayout(m_body))
{
    m_scroll->setObjectName(QStringLiteral("filesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(180);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setHorizontalSpacing(4);
    m_layout->setVerticalSpacing(8);
    m_scroll->setWidget(m_body);
    m_scroll->setWidgetResizable(true);
}

void TileGrid::add(QWidget* tile, std::function<QMenu*(QWidget* tile)> makeMenu)
{
    constexpr int columns = 3;
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tile, &QWidget::customContextMenuRequested, tile, [tile, makeMenu](const QPoint& at) {
        QMenu* menu = makeMenu(tile);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(tile->mapToGlobal(at));
    });
    m_layout->addWidget(tile, m_count / columns, m_count % columns, Qt::AlignHCenter | Qt::AlignTop);
    ++m_count;
    m_layout->setRowStretch(m_count / columns + 1, 1);
}

SymbolPushButton::SymbolPushButton(QString symbol, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_symbol(std::move(symbol))
{
    drawSymbol();
}

void SymbolPushButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        drawSymbol();
}

void SymbolPushButton::drawSymbol()
{
    setIcon(QIcon(platform::symbolPixmap(m_symbol, 16, palette().color(QPalette::ButtonText), devicePixelRatioF())));
}

QPushButton* makeClearAllButton(QWidget* parent, std::function<void()> clear, std::function<void()> dismiss)
{
    auto* button = new QPushButton(QStringLiteral("Clear all"), parent);
    button->setObjectName(QStringLiteral("clearAllButton"));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(220, 50, 47));
    button->setPalette(palette);
    QObject::connect(button, &QPushButton::clicked, button, [clear = std::move(clear), dismiss = std::move(dismiss)] {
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
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    return body;
}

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
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    return scroll;
}

void addFileActions(QMenu* menu, std::function<void()> open, std::function<void()> reveal, std::function<void()> remove)
{
    menu->addAction(QStringLiteral("Open"), menu, std::move(open));
    menu->addAction(platform::platformWords(QStringLiteral("Reveal in Finder")), menu, std::move(reveal));
    menu->addSeparator();
    menu->addAction(platform::themeIcon(QStringLiteral("edit-delete")), QStringLiteral("Remove"), menu, std::move(remove));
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
    for (auto signal : {&settings::WidgetSettingsStore::tessarineMenuBarScaleChanged,
                        &settings::WidgetSettingsStore::tessarineShowBackgroundChanged,
                        &settings::WidgetSettingsStore::tessarineBackgroundPerWidgetChanged})
        QObject::connect(&store, signal, receiver, rebuild);
}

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
    platform::UserDefaults* store = &defaults;
    QObject::connect(collapse, &QCheckBox::toggled, display, [store, collapseKey](bool on) { store->setBool(collapseKey, on); });
    settings::addRow(display, collapse);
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
    const QRectF inner = bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(inner, radius, radius);
    painter.fillPath(shape, fill);
    QPen pen(stroke, lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({dash / lineWidth, dash / lineWidth});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

FileOpening& FileOpening::shared()
{
    static FileOpening opening{
        [](const QUrl& url) { QDesktopServices::openUrl(url); },
        [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); },
    };
    return opening;
}

void retireWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QIcon workspaceIconForPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return platform::themeIcon(QStringLiteral("folder"));
    static QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    QIcon icon = platform::themeIcon(type.iconName());
    if (icon.isNull())
        icon = platform::themeIcon(type.genericIconName());
    if (icon.isNull())
        icon = platform::themeIcon(QStringLiteral("text-x-generic"));
    return icon;
}

QIcon workspaceIconForVolume(const QString& mountPoint)
{
    return platform::themeIcon(mountPoint == QLatin1String("/") ? QStringLiteral("drive-harddisk")
                                                             : QStringLiteral("drive-removable-media"));
}

std::optional<QImage> loadPreview(const QString& path, int maxPixels)
{
    if (std::optional<QImage> image = strip::downsampleImage(path, maxPixels))
        return image;
    return strip::thumbnailForFile(path, maxPixels / 256.0 > 1 ? maxPixels / 256.0 : 1.0);
}

void loadImageInBackground(QObject* context, std::function<std::optional<QImage>()> load,
                           std::function<void(std::optional<QImage>)> done)
{
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(context);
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
    drag->exec(Qt::CopyAction);
}

FolderItemGridCell::FolderItemGridCell(FolderItem item, platform::UserDefaults& defaults, std::function<void()> onOpen,
                                       QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_defaults(defaults), m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("folderItemCell:") + m_item.name);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_item.name);
    m_icon = workspaceIconForPath(m_item.url.toLocalFile());
    connect(this, &QAbstractButton::clicked, this, [this] {
        FileOpening::shared().openURL(m_item.url);
        if (m_onOpen)
            m_onOpen();
    });
    if (showsImagePreview()) {
        const QString path = m_item.url.toLocalFile();
        const int pixels = int(std::lround(160 * strip::thumbnailScreenScale()));
        m_previewPending = true;
        loadImageInBackground(
            this, [path, pixels] { return loadPreview(path, pixels); },
            [this](std::optional<QImage> image) {
                m_preview = std::move(image);
                m_previewPending = false;
                update();
                emit previewLoaded();
            });
    }
}

bool FolderItemGridCell::showsImagePreview() const
{
    return !m_item.isDirectory && strip::isImageFile(m_item.url.toLocalFile());
}

QSize FolderItemGridCell::sizeHint() const
{
    const QFontMetrics metrics(sizedFont(12 * strip::currentMenuBarScale(m_defaults)));
    return {72, 52 + 4 + 2 * metrics.lineSpacing()};
}

QString FolderItemGridCell::elidedName() const
{
    // Two lines at most: broken after a space where one fits on the first line, the middle of a longer
    // rest left out.
    const QFontMetrics metrics(sizedFont(12 * strip::currentMenuBarScale(m_defaults)));
    const QString& name = m_item.name;
    if (metrics.horizontalAdvance(name) <= 64)
        return name;
    int fits = 0;
    while (fits < name.size() && metrics.horizontalAdvance(name.left(fits + 1)) <= 64)
        ++fits;
    const int space = name.left(fits + 1).lastIndexOf(QLatin1Char(' '));
    const int cut = space > 0 ? space + 1 : std::max(fits, 1);
    return name.left(cut).trimmed() + QLatin1Char('\n') + metrics.elidedText(name.mid(cut), Qt::ElideMiddle, 64);
}

void FolderItemGridCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int side = pictureSide();
    const QRect picture((width() - side) / 2, (52 - side) / 2, side, side);
    if (showsImagePreview() && m_preview) {
        QPainterPath clip;
        clip.addRoundedRect(picture, 4, 4);
        painter.setClipPath(clip);
        // Filled, the image's middle kept.
        const QSize scaled = m_preview->size().scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(picture.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, *m_preview);
        painter.setClipping(false);
    } else {
        m_icon.paint(&painter, picture);
    }
    painter.setFont(sizedFont(12 * strip::currentMenuBarScale(m_defaults)));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect((width() - 64) / 2, 52 + 4, 64, height() - 56), Qt::AlignHCenter | Qt::AlignTop,
                     elidedName());
    if (isDown()) {
        painter.fillRect(rect(), QColor(0, 0, 0, 30));
    }
}

void FolderItemGridCell::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void FolderItemGridCell::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        setDown(false);
        dragFileOut(this, m_item.url,
                    m_preview ? QPixmap::fromImage(*m_preview) : m_icon.pixmap(48, 48));
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

std::optional<int> slotAt(double x, int count)
{
    if (count <= 0)
        return std::nullopt;
    const int slot = int(std::trunc(x / 28.0));
    return std::clamp(slot, 0, count - 1);
}

ClickCatcher::ClickCatcher(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clickCatcher"));
}

void ClickCatcher::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const std::optional<int> slot = slotAt(event->position().x(), count);
    if (!slot)
        return;
    if (event->button() == Qt::LeftButton && onLeftClick)
        onLeftClick(*slot);
    else if (event->button() == Qt::RightButton && onRightClick)
        onRightClick(*slot);
}

QFileDialog* showFolderPanel(const QString& objectName, const QString& title,
                             const QString& message, const QUrl& startDirectory,
                             std::function<void(const QUrl& picked)> onPicked)
{
    auto* panel = new QFileDialog(nullptr, title, startDirectory.toLocalFile());
    panel->setObjectName(objectName);
    panel->setAttribute(Qt::WA_DeleteOnClose);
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

FolderSection::FolderSection(FolderSectionParts parts, platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_defaults(defaults)
{
    setObjectName(QStringLiteral("folderSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* symbol = new strip::SymbolView(m_parts.symbol, 13 * strip::currentMenuBarScale(defaults), this);
    symbol->setSecondary(true);
    header->addWidget(symbol);
    auto* title = new QLabel(m_parts.title, this);
    title->setObjectName(QStringLiteral("folderTitle"));
    title->setFont(sizedFont(13, QFont::Medium));
    header->addWidget(title);
    header->addStretch(1);
    auto* open = new QPushButton(QStringLiteral("Open"), this);
    open->setObjectName(QStringLiteral("openFolderButton"));
    open->setFlat(true);
    open->setFont(sizedFont(11));
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this, [this] { m_parts.onOpenFolder(); });
    header->addWidget(open);
    layout->addLayout(header);
}

void FolderSection::setItems(const QList<FolderItem>& items, const std::function<void()>& onFileOpen, bool complete)
{
    // A long listing reports the same newest entries again and again; their previews are not made twice.
    if (m_body && m_shown == items)
        return;
    retireWidget(m_body);
    m_body = nullptr;
    m_shown = items;
    if (items.isEmpty() && !complete)
        return;
    if (items.isEmpty()) {
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("emptyRow"));
        auto* row = new QHBoxLayout(m_body);
        row->setContentsMargins(0, 4, 0, 4);
        auto* message = new QLabel(m_parts.emptyMessage, m_body);
        message->setObjectName(QStringLiteral("emptyMessage"));
        message->setFont(sizedFont(11));
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, strip::secondaryColor(palette));
        message->setPalette(palette);
        row->addWidget(message);
        auto* grant = new QPushButton(m_parts.grantTitle, m_body);
        grant->setObjectName(QStringLiteral("grantAccessButton"));
        grant->setFlat(true);
        grant->setFont(sizedFont(11));
        grant->setCursor(Qt::PointingHandCursor);
        connect(grant, &QPushButton::clicked, this, [this] { m_parts.onGrant(); });
        row->addWidget(grant);
        row->addStretch(1);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("itemsScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // At most 112 high; inside the 140-point popover it gives up what the header needs.
        scroll->setMaximumHeight(112);
        scroll->setMinimumHeight(0);
        scroll->viewport()->setAutoFillBackground(false);
        auto* strip = new QWidget;
        strip->setAutoFillBackground(false);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        for (const FolderItem& item : items)
            row->addWidget(new FolderItemGridCell(item, m_defaults, onFileOpen, strip), 0, Qt::AlignVCenter);
        row->addStretch(1);
        scroll->setWidget(strip);
        scroll->setWidgetResizable(true);
        m_body = scroll;
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
}

QList<FolderItemGridCell*> FolderSection::cells() const
{
    return m_body ? m_body->findChildren<FolderItemGridCell*>() : QList<FolderItemGridCell*>{};
}

int folderPopoverWidth(qint64 itemCount)
{
    const qint64 columns = std::clamp<qint64>(itemCount, 0, 15);
    const qint64 width = columns * 72 + 24 + std::max<qint64>(columns - 1, 0) * 12;
    return int(std::clamp<qint64>(width, 200, 1920));
}

} // namespace tessarine::widgets::files
