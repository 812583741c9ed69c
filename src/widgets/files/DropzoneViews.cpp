#include "widgets/files/DropzoneViews.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlatformWords.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

bool acceptFileDrop(DropzoneManager& manager, const QMimeData* data)
{
    bool taken = false;
    for (const QUrl& url : fileURLsFromMimeData(data))
        taken = manager.addFile(url) || taken;
    return taken;
}

void openDroppedFile(DropzoneManager& manager, const DroppedFile& file)
{
    const QUrl url = manager.resolvedURL(file);
    withAccess(manager.grants(), file.bookmarkData.has_value(), url.toLocalFile(),
               [&] { FileOpening::shared().openURL(url); });
}

void openOrRemoveDroppedFile(DropzoneManager& manager, const DroppedFile& file)
{
    if (manager.exists(file))
        openDroppedFile(manager, file);
    else
        manager.removeFile(file);
}

void revealDroppedFile(DropzoneManager& manager, const DroppedFile& file)
{
    const QUrl url = manager.resolvedURL(file);
    withAccess(manager.grants(), file.bookmarkData.has_value(), url.toLocalFile(),
               [&] { FileOpening::shared().revealInFileManager(url.toLocalFile()); });
}

DroppedFileImages::DroppedFileImages(DropzoneManager& manager, DroppedFile file, bool load, QObject* parent)
    : QObject(parent)
{
    const QUrl url = manager.resolvedURL(file);
    isImage = strip::isImageFile(url.toLocalFile());
    if (!load)
        return;
    auto takeIcon = [this, &manager, file] {
        if (!manager.exists(file))
            return;
        const QUrl resolved = manager.resolvedURL(file);
        withAccess(manager.grants(), file.bookmarkData.has_value(), resolved.toLocalFile(),
                   [&] { workspaceIcon = workspaceIconForPath(resolved.toLocalFile()); });
        emit changed();
    };
    if (isImage) {
        const QString path = url.toLocalFile();
        const int pixels = int(std::lround(96 * strip::thumbnailScreenScale()));
        DropzoneManager* owner = &manager;
        loadImageInBackground(
            this, [path, pixels] { return loadPreview(path, pixels); },
            [this, owner, file](std::optional<QImage> image) {
                preview = std::move(image);
                if (owner->exists(file))
                    workspaceIcon = workspaceIconForPath(owner->resolvedURL(file).toLocalFile());
                emit changed();
            });
    } else {
        takeIcon();
    }
}

FileIconView::FileIconView(DropzoneViewServices services, DroppedFile file, std::function<void()> onOpen,
                           std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_services(services), m_file(std::move(file))
{
    setObjectName(QStringLiteral("fileIcon:") + QFileInfo(m_file.path).fileName());
    setFixedWidth(72);
    m_images = new DroppedFileImages(m_services.manager, m_file, true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(4);
    auto* thumbnail = new PlainButton(this);
    thumbnail->setObjectName(QStringLiteral("thumbnailButton"));
    thumbnail->setFixedSize(48, 48);
    thumbnail->setCursor(Qt::PointingHandCursor);
    thumbnail->draw = [this](QPainter& painter, const QRect& bounds) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, 6, 6);
        painter.setClipPath(clip);
        if (!paintFilePicture(painter, bounds, m_images->isImage ? m_images->preview : std::nullopt,
                              m_services.manager.exists(m_file) ? m_images->workspaceIcon : QIcon())) {
            const QPixmap doc = platform::symbolPixmap(QStringLiteral("doc"), 24, withAlpha(palette().color(QPalette::WindowText), 0.6));
            painter.drawPixmap(bounds.center() - QPoint(12, 12), doc);
        }
    };
    DropzoneManager* manager = &m_services.manager;
    const DroppedFile dragged = m_file;
    thumbnail->onDrag = [thumbnail, manager, dragged] {
        dragFileOut(thumbnail, manager->resolvedURL(dragged), thumbnail->grab());
    };
    connect(thumbnail, &QAbstractButton::clicked, this, [onOpen = std::move(onOpen)] { onOpen(); });
    connect(m_images, &DroppedFileImages::changed, thumbnail, qOverload<>(&QWidget::update));
    m_thumbnail = thumbnail;
    layout->addWidget(thumbnail, 0, Qt::AlignHCenter);

    const double badgeSize = 17 * strip::currentMenuBarScale(m_services.defaults);
    auto* badge = makeRemoveBadge(badgeSize, std::move(onRemove), this);
    m_badge = badge;

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("fileName"));
    m_name->setFont(sizedFont(10));
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_name->setFixedWidth(64);
    const QFontMetrics metrics(m_name->font());
    const QString name = QFileInfo(m_file.path).fileName();
    m_name->setText(metrics.horizontalAdvance(name) <= 64 ? name : metrics.elidedText(name, Qt::ElideMiddle, 128));
    m_name->setWordWrap(true);
    m_name->setToolTip(name);
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    // The badge sits on the picture's top-right corner, 4 points out.
    badge->move(12 + 48 - badge->width() / 2 + 4 - 4, 6 - 4);
    badge->raise();
}

QString FileIconView::nameText() const
{
    return m_name->text();
}

DropzoneWidgetView::DropzoneWidgetView(DropzoneViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("dropzoneWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(settings::makeSecondaryText(
        QStringLiteral("Drag files here to store them. Click to open, drag out to copy elsewhere."), this));
    m_dropArea = new FileDropArea(this);
    m_dropArea->onTargetedChanged = [this] { rebuild(); };
    m_dropArea->onDrop = [this](const QMimeData* data) { return acceptFileDrop(m_services.manager, data); };
    layout->addWidget(m_dropArea);
    layout->addStretch(1);
    connect(&m_services.manager, &DropzoneManager::filesChanged, this, &DropzoneWidgetView::rebuild);
    rebuild();
}

QList<FileIconView*> DropzoneWidgetView::tiles() const
{
    return m_dropArea->findChildren<FileIconView*>();
}

void DropzoneWidgetView::rebuild()
{
    retireWidget(m_body);
    auto* areaLayout = static_cast<QVBoxLayout*>(m_dropArea->layout());
    const QList<DroppedFile>& files = m_services.manager.files();
    if (files.isEmpty()) {
        m_body = makeEmptyDropPrompt(QStringLiteral("arrow.down.to.line.circle.fill"), QStringLiteral("Drop files here"),
                                     m_dropArea->isTargeted(), m_dropArea);
    } else {
        DropzoneManager* manager = &m_services.manager;
        m_body = makeTileRow(
            [&](QWidget* row, QHBoxLayout* layout) {
                for (const DroppedFile& file : files)
                    layout->addWidget(new FileIconView(
                        m_services, file, [manager, file] { openOrRemoveDroppedFile(*manager, file); },
                        [manager, file] { manager->removeFile(file); }, row));
            },
            m_dropArea);
    }
    areaLayout->addWidget(m_body);
    m_dropArea->update();
}

DropzonePopoverContent::DropzonePopoverContent(DropzoneViewServices services, std::function<void()> onDismissPopover,
                                               QWidget* parent)
    : QWidget(parent), m_services(services), m_onDismissPopover(std::move(onDismissPopover))
{
    setObjectName(QStringLiteral("dropzonePopover"));
    setMinimumSize(200, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    connect(&m_services.manager, &DropzoneManager::filesChanged, this, &DropzonePopoverContent::rebuild);
    rebuild();
}

QList<FileIconView*> DropzonePopoverContent::tiles() const
{
    return findChildren<FileIconView*>();
}

QMenu* DropzonePopoverContent::makeContextMenu(const DroppedFile& file, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("dropzoneFileMenu"));
    DropzoneManager* manager = &m_services.manager;
    addFileActions(
        menu, [manager, file] { openDroppedFile(*manager, file); }, [manager, file] { revealDroppedFile(*manager, file); },
        [manager, file] { manager->removeFile(file); });
    return menu;
}

void DropzonePopoverContent::rebuild()
{
    retireWidget(m_body);
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QList<DroppedFile>& files = m_services.manager.files();
    if (files.isEmpty()) {
        addEmptyPopoverText(layout, QStringLiteral("Drag files onto the Drop Zone icon to add them."), m_body);
    } else {
        TileGrid grid(m_body);
        DropzoneManager* manager = &m_services.manager;
        for (const DroppedFile& file : files) {
            grid.add(new FileIconView(
                         m_services, file, [manager, file] { openDroppedFile(*manager, file); },
                         [manager, file] { manager->removeFile(file); }, grid.body()),
                     [this, file](QWidget* tile) { return makeContextMenu(file, tile); });
        }
        layout->addWidget(grid.scroll(), 1);
        auto* clear = makeClearAllButton(
            m_body, [manager] { manager->clearFiles(); }, m_onDismissPopover);
        auto* clearRow = new QHBoxLayout;
        clearRow->setContentsMargins(8, 0, 8, 8);
        clearRow->addWidget(clear);
        layout->addLayout(clearRow);
    }
    static_cast<QVBoxLayout*>(this->layout())->addWidget(m_body);
}

DropzoneBarFileIcon::DropzoneBarFileIcon(DropzoneViewServices services, DroppedFile file, bool preview, QWidget* parent)
    : QAbstractButton(parent), m_services(services), m_file(std::move(file)), m_preview(preview)
{
    setObjectName(QStringLiteral("barFileIcon:") + QFileInfo(m_file.path).fileName());
    setFixedSize(20, 20);
    setToolTip(QFileInfo(m_file.path).fileName());
    // Inside the configure window's preview nothing is loaded.
    m_images = new DroppedFileImages(m_services.manager, m_file, !preview, this);
    connect(m_images, &DroppedFileImages::changed, this, qOverload<>(&QWidget::update));
    DropzoneManager* manager = &m_services.manager;
    const DroppedFile opened = m_file;
    connect(this, &QAbstractButton::clicked, this, [manager, opened] { openDroppedFile(*manager, opened); });
}

bool DropzoneBarFileIcon::showsFilePicture() const
{
    return (m_images->isImage && m_images->preview) || !m_images->workspaceIcon.isNull();
}

void DropzoneBarFileIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipPath(clip);
    if (paintFilePicture(painter, rect(), m_images->isImage ? m_images->preview : std::nullopt, m_images->workspaceIcon))
        return;
    painter.setClipping(false);
    const int side = int(std::lround(17 * strip::currentMenuBarScale(m_services.defaults)));
    const QPixmap doc = platform::symbolPixmap(QStringLiteral("doc"), side, palette().color(QPalette::WindowText));
    painter.drawPixmap(QRect(rect().center() - QPoint(side / 2, side / 2), QSize(side, side)), doc);
}

void DropzoneBarFileIcon::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void DropzoneBarFileIcon::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        setDown(false);
        // The preview's icons carry nothing.
        dragFileOut(this, m_preview ? QUrl() : m_services.manager.resolvedURL(m_file), grab());
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

DropzoneMenuBarView::DropzoneMenuBarView(DropzoneViewServices services, bool configureMenuBarPreview, QWidget* parent)
    : FileDropStripItem(strip::DropTargetKind::dropzone, services.store, configureMenuBarPreview, parent), m_services(services)
{
    setObjectName(QStringLiteral("dropzoneMenuBarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    auto* button = new PlainButton(this);
    button->setObjectName(QStringLiteral("dropzoneButton"));
    button->setCursor(Qt::PointingHandCursor);
    m_symbol = new strip::SymbolView(QStringLiteral("arrow.down.to.line.circle.fill"), 20, button);
    connect(button, &QAbstractButton::clicked, this, &DropzoneMenuBarView::leftClick);
    m_button = button;
    m_row->addWidget(button);
    const strip::PopoverAnchor::Options options{QSize(240, 300), false, false, std::nullopt};
    m_leftAnchor = new strip::PopoverAnchor(this, options);
    m_leftAnchor->setObjectName(QStringLiteral("dropzoneLeftAnchor"));
    m_rightAnchor = new strip::PopoverAnchor(this, options);
    m_rightAnchor->setObjectName(QStringLiteral("dropzoneRightAnchor"));
    handOnOtherButtonPresses(m_leftAnchor, m_rightAnchor);
    m_overlay = new strip::MenuBarRightClickOverlay(this);
    m_overlay->setOnRightClick([this] { rightClick(); });

    connect(&m_services.manager, &DropzoneManager::filesChanged, this, &DropzoneMenuBarView::rebuild);
    rebuildOnStripLookChange(m_services.store, this, [this] { rebuild(); });
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == DropzoneSettingsStore::collapseKey)
            rebuild();
    });
    rebuild();
}

DropzoneMenuBarView::~DropzoneMenuBarView()
{
    delete m_leftAnchor->popover();
    delete m_rightAnchor->popover();
}

void DropzoneMenuBarView::rebuild()
{
    const double s = itemScale();
    const int frame = sizeZoneButton(m_row, m_button, m_symbol, s);
    qDeleteAll(m_fileIcons);
    m_fileIcons.clear();
    if (!m_services.settings.collapse()) {
        // A negative stored maximum shows no file icons.
        const qint64 limit = std::max<qint64>(0, m_services.settings.maxItems());
        const QList<DroppedFile>& files = m_services.manager.files();
        for (qsizetype i = 0; i < files.size() && i < limit; ++i) {
            auto* icon = new DropzoneBarFileIcon(m_services, files[i], m_preview, this);
            m_fileIcons.append(icon);
            m_row->addWidget(icon);
        }
    }
    setFixedHeight(frame);
    setMinimumHeight(std::max(frame, int(std::lround(24 * s))));
    updateGeometry();
    update();
}

void DropzoneMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    updateAnchors();
}

void DropzoneMenuBarView::leftClick()
{
    if (!m_showPopover) {
        m_showRightClickPopover = false;
        m_showPopover = true;
    } else {
        m_showPopover = false;
    }
    updateAnchors();
}

void DropzoneMenuBarView::rightClick()
{
    m_showRightClickPopover = true;
    m_showPopover = false;
    updateAnchors();
}

void DropzoneMenuBarView::updateAnchors()
{
    syncPopoverPair(
        this, m_leftAnchor, m_showPopover, m_rightAnchor, m_showRightClickPopover,
        [this](std::function<void()> dismiss) -> QWidget* { return new DropzonePopoverContent(m_services, std::move(dismiss)); },
        [self = QPointer<DropzoneMenuBarView>(this)] {
            if (self)
                self->updateAnchors();
        });
}

bool DropzoneMenuBarView::takeDrop(const QMimeData* data)
{
    return acceptFileDrop(m_services.manager, data);
}

} // namespace tessarine::widgets::files
