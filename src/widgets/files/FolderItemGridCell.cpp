/*
 * Shows one folder entry as a clickable, draggable button with a picture above its name. The
 * constructor asks for the icon and, for an image file, starts a preview on a worker; painting
 * uses the icon until the preview arrives and a repaint swaps it in. A press records where it
 * began, and later moves measure from there to tell a drag from a click.
 */
#include "widgets/files/FolderItemGridCell.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/words/PlainText.h"
#include "strip/ImageHelpers.h"
#include "strip/PictureCache.h"
#include "widgets/files/FilesViewKit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::files {

FolderItemGridCell::FolderItemGridCell(FolderItem item, platform::UserDefaults& defaults, std::function<void()> onOpen,
                                       QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_defaults(defaults), m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("folderItemCell:") + m_item.name);
    setCursor(Qt::PointingHandCursor);
    setToolTip(platform::plainToolTip(m_item.name));
    setAccessibleName(m_item.name);
    m_icon = workspaceIconForItem(m_item.url.toLocalFile(), m_item.isDirectory);
    strip::repaintWhenPicturesArrive(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        FileOpening::shared().openURL(m_item.url);
        if (m_onOpen)
            m_onOpen();
    });
    if (showsImagePreview()) {
        const QString path = m_item.url.toLocalFile();
        // The preview is made larger than its 52-point place and follows the screen's scale: at
        // scale 2 it may measure up to 320 pixels.
        const int pixels = int(std::lround(160 * strip::thumbnailScreenScale()));
        m_previewPending = true;
        // The worker gets copies of the path and size, so it never touches the cell; the second
        // function may use `this` because it is dropped once the cell is gone.
        loadImageInBackground(
            this, [path, pixels] { return loadPreview(path, pixels); },
            [this](std::optional<QImage> image) {
                // This also runs when no preview could be made: the icon then stays, yet the
                // pending flag clears and previewLoaded is still emitted, so a waiting listener is
                // not left hanging.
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
    // Measured once: breaking the name anew cost every repaint, and the icon's arrival repaints.
    if (m_elidedName.isNull())
        m_elidedName =
            twoLineName(m_item.name, QFontMetrics(sizedFont(12 * strip::currentMenuBarScale(m_defaults))), 64);
    return m_elidedName;
}

void FolderItemGridCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int side = pictureSide();
    // Pictures are centred in a 52-high band, so a 48 icon starts 2 down and the name's place is
    // the same for both sizes.
    const QRect picture((width() - side) / 2, (52 - side) / 2, side, side);
    if (showsImagePreview() && m_preview) {
        QPainterPath clip;
        clip.addRoundedRect(picture, 4, 4);
        painter.setClipPath(clip);
        // Filled, the image's middle kept.
        const QSize scaled = m_preview->size().scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        // A 400x200 image becomes 104x52 here, and the clip cuts about 26 from each side.
        const QRect target(picture.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, *m_preview);
        // The clip must go before the name and the press shade are drawn, or both would be cut to
        // the picture.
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
        // Raising the button makes the release after a drag no click. The base class is skipped
        // below because it would press the button again while the pointer is over it.
        setDown(false);
        dragFileOut(this, m_item.url, m_preview ? QPixmap::fromImage(*m_preview) : m_icon.pixmap(48, 48));
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

} // namespace tessarine::widgets::files

#include "moc_FolderItemGridCell.cpp"
