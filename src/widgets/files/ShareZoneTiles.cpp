/*
 * Takes files dropped on the share zone and draws them as tiles in the popover and as small icons
 * in the strip. Drops are reduced to unique local files and handed to the manager, whose change
 * signals make the popover rebuild its whole body. Tiles and strip icons share one picture loader
 * that signals when a preview or icon is ready, and both fall back to a document symbol. Share
 * actions in the popover pass through one request method, which uses the owner's handler if there
 * is one and otherwise the popover's own anchor.
 */
#include "widgets/files/ShareZoneViews.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlatformWords.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "widgets/files/DropzoneViews.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

// Accepts a local file URL or text that names one, and returns a file URL with a standardized
// path. URLs of other schemes and other value types give nullopt.
std::optional<QUrl> fileURLFromDroppedItem(const QVariant& item)
{
    if (item.typeId() == QMetaType::QUrl) {
        const QUrl url = item.toUrl();
        if (!url.isLocalFile())
            return std::nullopt;
        return QUrl::fromLocalFile(standardizedPath(url.toLocalFile()));
    }
    if (item.typeId() == QMetaType::QString) {
        QString text = item.toString();
        // NUL characters are removed anywhere in the text, not just at its end, before it is
        // parsed.
        text.remove(QChar(u'\0'));
        if (const std::optional<QUrl> url = fileURLFromDroppedText(text))
            return QUrl::fromLocalFile(standardizedPath(url->toLocalFile()));
    }
    return std::nullopt;
}

void handleShareZoneDrop(ShareZoneManager& manager, const QMimeData* data)
{
    // The purge is requested before the new files, which are posted to a later event-loop turn, so
    // the additions do not run ahead of it.
    manager.purgeHiddenFiles(true);
    if (!data)
        return;
    QVariantList items;
    // A drag may offer the same file both as a URL and as text, so both forms are collected here
    // and duplicates are sorted out below.
    for (const QUrl& url : data->urls())
        items << QVariant(url);
    if (data->hasText())
        items << QVariant(data->text());
    // One file named twice (a URL and its path as text, or a link and its target) is added once.
    QStringList keys;
    QList<QUrl> urls;
    for (const QVariant& item : std::as_const(items)) {
        const std::optional<QUrl> url = fileURLFromDroppedItem(item);
        if (!url)
            continue;
        // The canonical path serves just as the comparison key, and keys and urls stay parallel by
        // index. A later form of the same file replaces the earlier one in place: a link dropped
        // first and then its target's path leaves one entry, the target, at the link's position.
        const QString key = canonicalPath(url->toLocalFile());
        if (const qsizetype at = keys.indexOf(key); at >= 0) {
            urls[at] = *url;
        } else {
            keys << key;
            urls << *url;
        }
    }
    // The manager is the timer's context, so nothing runs once it is destroyed. The guarded
    // pointer also covers the manager going away between two additions in the loop.
    QPointer<ShareZoneManager> target(&manager);
    QTimer::singleShot(0, &manager, [target, urls] {
        for (const QUrl& url : urls) {
            if (target)
                target->addFileInBackground(url);
        }
    });
}

// A file outside the inbox is opened with access through the manager's grants, while a copy inside
// the inbox passes false for that need. The same rule holds for revealing a file and for reading
// its icon.
void openShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file)
{
    const QUrl url = manager.shareURL(file);
    withAccess(manager.grants(), !manager.isInsideInbox(file), url.toLocalFile(),
               [&] { FileOpening::shared().openURL(url); });
}

void revealShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file)
{
    const QUrl url = manager.shareURL(file);
    withAccess(manager.grants(), !manager.isInsideInbox(file), url.toLocalFile(),
               [&] { FileOpening::shared().revealInFileManager(url.toLocalFile()); });
}

// Whether the file is an image and whether it exists are settled here even when loading is off; in
// that case changed() is not emitted and the pictures stay empty.
ShareZoneFileImages::ShareZoneFileImages(ShareZoneManager& manager, ShareZoneFile file, bool load, QObject* parent)
    : QObject(parent)
{
    const QString path = manager.shareURL(file).toLocalFile();
    const bool inInbox = manager.isInsideInbox(file);
    isImage = strip::isImageFile(path);
    fileExists = manager.fileStillExists(file);
    if (!load)
        return;
    ShareZoneManager* owner = &manager;
    // The last step of both routes. An image gets its preview first and then its icon, so a single
    // changed() covers the two. A file that has vanished leaves the icon null but still signals.
    auto takeIcon = [this, owner, path, inInbox] {
        withAccess(owner->grants(), !inInbox, path, [&] {
            if (QFileInfo::exists(path))
                workspaceIcon = workspaceIconForPath(path);
        });
        emit changed();
    };
    // Other files get their icon inside the constructor, before a view can connect to changed().
    // The view loses nothing, because its first paint comes later and finds the icon in place.
    if (!isImage) {
        takeIcon();
        return;
    }
    // The preview is sized in real pixels: 96 at scale 1, 144 at scale 1.5. Rounding keeps a
    // fractional scale from losing a pixel to truncation.
    const int pixels = int(std::lround(96 * strip::thumbnailScreenScale()));
    loadImageInBackground(
        this, [path, pixels] { return loadPreview(path, pixels); },
        [this, takeIcon](std::optional<QImage> image) {
            previewImage = std::move(image);
            takeIcon();
        });
}

// Offers the preview for images alone and the icon just while the file was found to exist. Callers
// take false as the sign to draw the document symbol instead.
bool ShareZoneFileImages::paint(QPainter& painter, const QRect& target) const
{
    return paintFilePicture(painter, target, isImage ? previewImage : std::nullopt, fileExists ? workspaceIcon : QIcon());
}

// Stacks picture, title and an optional mark in a column 72 wide. The remove badge stays outside
// the layout and is placed by hand, because it overlaps the picture.
ShareZoneFileIconView::ShareZoneFileIconView(ShareZoneViewServices services, ShareZoneFile file,
                                             std::function<void()> onRemove, bool isHiddenFromStrip, QWidget* parent)
    : QWidget(parent), m_services(services), m_file(std::move(file))
{
    setObjectName(QStringLiteral("shareZoneTile:") + m_file.displayTitle());
    setFixedWidth(72);
    m_images = new ShareZoneFileImages(m_services.manager, m_file, true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(4);
    auto* picture = new PlainButton(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(48, 48);
    picture->draw = [this](QPainter& painter, const QRect& bounds) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, 6, 6);
        painter.setClipPath(clip);
        if (!m_images->paint(painter, bounds)) {
            const QPixmap doc = platform::symbolPixmap(QStringLiteral("doc"), 24,
                                                       withAlpha(palette().color(QPalette::WindowText), 0.6));
            // For the 48 by 48 picture QRect::center() is (23, 23), so the 24-wide symbol starts
            // at (12, 12) and has 12 free on each side.
            painter.drawPixmap(bounds.center() - QPoint(11, 11), doc);
        }
    };
    connect(m_images, &ShareZoneFileImages::changed, picture, qOverload<>(&QWidget::update));
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    const double badgeSize = 17 * strip::currentMenuBarScale(m_services.defaults);
    auto* badge = makeRemoveBadge(badgeSize, std::move(onRemove), this);
    m_badge = badge;

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("fileTitle"));
    m_title->setFont(sizedFont(10));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setFixedWidth(64);
    m_title->setWordWrap(true);
    const QString title = m_file.displayTitle();
    const QFontMetrics metrics(m_title->font());
    // Two lines at most, shortened in the middle.
    m_title->setText(metrics.horizontalAdvance(title) <= 64 ? title : metrics.elidedText(title, Qt::ElideMiddle, 120));
    m_title->setToolTip(title);
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    if (isHiddenFromStrip) {
        m_hiddenMark = new QLabel(QStringLiteral("Not in strip"), this);
        m_hiddenMark->setObjectName(QStringLiteral("hiddenMark"));
        m_hiddenMark->setFont(sizedFont(10));
        m_hiddenMark->setForegroundRole(QPalette::PlaceholderText);
        m_hiddenMark->setAlignment(Qt::AlignHCenter);
        texts->addWidget(m_hiddenMark, 0, Qt::AlignHCenter);
    }
    layout->addLayout(texts);
    // The badge sits on the picture's top-right corner, 4 points out.
    badge->move(12 + 48 - badge->width() / 2, 6 - 4);
    badge->raise();
}

QString ShareZoneFileIconView::titleText() const
{
    return m_title->text();
}

ShareZonePopoverContent::ShareZonePopoverContent(ShareZoneViewServices services, ShareHandler onRequestShareFromMenuBar,
                                                 std::function<void()> onDismissPopover, QWidget* parent)
    : QWidget(parent), m_services(services), m_onRequestShare(std::move(onRequestShareFromMenuBar)),
      m_onDismissPopover(std::move(onDismissPopover))
{
    setObjectName(QStringLiteral("shareZonePopoverContent"));
    setMinimumSize(200, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A tile shows both the file and whether it is hidden from the strip, so a change to either
    // list rebuilds the body.
    connect(&m_services.manager, &ShareZoneManager::filesChanged, this, &ShareZonePopoverContent::rebuild);
    connect(&m_services.manager, &ShareZoneManager::hiddenFromShareIDsChanged, this, &ShareZonePopoverContent::rebuild);
    rebuild();
}

QList<ShareZoneFileIconView*> ShareZonePopoverContent::tiles() const
{
    // The search is recursive, which is needed because the tiles sit inside the grid's scroll area
    // and not directly under this widget.
    return findChildren<ShareZoneFileIconView*>();
}

// The manager is told first, so that a session prepared by the handler or the anchor records the
// outcome counter as it stands after this request. With a handler the popover's own picker state
// is left untouched.
void ShareZonePopoverContent::requestShare(const QList<QUrl>& urls)
{
    m_services.manager.beginShareRequest();
    if (m_onRequestShare) {
        m_onRequestShare(urls);
        return;
    }
    m_popoverShareURLs = urls;
    m_showSharePicker = true;
    if (m_footerAnchor) {
        QPointer<ShareZonePopoverContent> self(this);
        // The callback clears the flag through a guarded pointer, as the popover may be gone by
        // the time it runs.
        m_footerAnchor->update(m_showSharePicker, m_popoverShareURLs, [self] {
            if (self)
                self->m_showSharePicker = false;
        });
    }
}

// The actions hold a copy of the file and the manager's address, so they do not depend on the
// manager's list staying unchanged while the menu is open. Share calls back into this widget and
// is therefore the one that needs the guarded pointer.
QMenu* ShareZonePopoverContent::makeContextMenu(const ShareZoneFile& file, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shareZoneFileMenu"));
    ShareZoneManager* manager = &m_services.manager;
    QPointer<ShareZonePopoverContent> self(this);
    menu->addAction(QStringLiteral("Share"), menu, [self, manager, file] {
        if (self)
            self->requestShare({manager->shareURL(file)});
    });
    addFileActions(
        menu, [manager, file] { openShareZoneFile(*manager, file); }, [manager, file] { revealShareZoneFile(*manager, file); },
        [manager, file] { manager->removeFile(file); });
    return menu;
}

// Swaps the whole body for a new one instead of patching tiles. It can be reached from a click
// inside the old body, such as a remove badge or the clear button.
void ShareZonePopoverContent::rebuild()
{
    retireWidget(m_body);
    // The anchor belonged to the old footer, so the pointer is reset before anything can use it;
    // requestShare checks it for null. An empty list leaves it null.
    m_footerAnchor = nullptr;
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QList<ShareZoneFile>& files = m_services.manager.files();
    if (files.isEmpty()) {
        addEmptyPopoverText(layout, QStringLiteral("Drop files onto the Share Zone icon to add them, then share."), m_body);
        // Here this-> is required, because the local variable named layout hides the member
        // function.
        static_cast<QVBoxLayout*>(this->layout())->addWidget(m_body);
        return;
    }
    TileGrid grid(m_body);
    ShareZoneManager* manager = &m_services.manager;
    for (const ShareZoneFile& file : files) {
        // Hidden files keep their tile here and are just marked as such. The remove callback holds
        // its own copy of the file, since the loop's reference points into the manager's list.
        grid.add(new ShareZoneFileIconView(m_services, file, [manager, file] { manager->removeFile(file); },
                                           manager->hiddenFromShareIDs().contains(file.id), grid.body()),
                 [this, file](QWidget* tile) { return makeContextMenu(file, tile); });
    }
    layout->addWidget(grid.scroll(), 1);

    auto* footer = new QWidget(m_body);
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 0, 8, 8);
    row->setSpacing(8);
    // Mirrors requestShare: an anchor is needed just when no handler was given. It is not put in
    // the row's layout and is lowered so that it stays behind the button.
    if (!m_onRequestShare) {
        m_footerAnchor = new SharePickerAnchor(m_services.manager, m_services.settings, m_services.targets, footer);
        m_footerAnchor->lower();
    }
    auto* shareAll = new SymbolPushButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share all"), footer);
    shareAll->setObjectName(QStringLiteral("shareAllButton"));
    shareAll->setDefault(true);
    shareAll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(shareAll, &QPushButton::clicked, this, [this] {
        // The list is read at the moment of the click and includes files hidden from the strip.
        QList<QUrl> urls;
        for (const ShareZoneFile& file : m_services.manager.files())
            urls << m_services.manager.shareURL(file);
        requestShare(urls);
    });
    row->addWidget(shareAll, 1);
    auto* clear = makeClearAllButton(
        footer, [manager] { manager->clearFiles(); }, m_onDismissPopover);
    row->addWidget(clear);
    layout->addWidget(footer);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(m_body);
}

ShareZoneBarFileIcon::ShareZoneBarFileIcon(ShareZoneViewServices services, ShareZoneFile file, bool preview,
                                           double scale, QWidget* parent)
    : QAbstractButton(parent), m_services(services), m_file(std::move(file)), m_scale(scale)
{
    setObjectName(QStringLiteral("barFileIcon:") + m_file.displayTitle());
    setFixedSize(20, 20);
    setToolTip(m_file.displayTitle());
    setCursor(Qt::PointingHandCursor);
    // Inside the configure window's preview nothing is loaded, so the "doc" symbol shows.
    m_images = new ShareZoneFileImages(m_services.manager, m_file, !preview, this);
    connect(m_images, &ShareZoneFileImages::changed, this, qOverload<>(&QWidget::update));
    m_anchor = new SharePickerAnchor(m_services.manager, m_services.settings, m_services.targets, this);
}

// Repeats the conditions that ShareZoneFileImages::paint applies, so the two must be changed
// together.
bool ShareZoneBarFileIcon::showsFilePicture() const
{
    return (m_images->isImage && m_images->previewImage) || (m_images->fileExists && !m_images->workspaceIcon.isNull());
}

void ShareZoneBarFileIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipPath(clip);
    if (m_images->paint(painter, rect()))
        return;
    // The rounded clip is meant for file pictures; it is lifted so the symbol's edges are not cut
    // at the corners.
    painter.setClipping(false);
    // At scale 1 the symbol is 17 wide. The centre of the 20 by 20 icon is (9, 9) and half of 17
    // is 8 in whole numbers, so it is drawn from (1, 1).
    const int side = int(std::lround(17 * m_scale));
    const QPixmap doc = platform::symbolPixmap(QStringLiteral("doc"), side, palette().color(QPalette::WindowText));
    painter.drawPixmap(QRect(rect().center() - QPoint(side / 2, side / 2), QSize(side, side)), doc);
}

} // namespace tessarine::widgets::files
