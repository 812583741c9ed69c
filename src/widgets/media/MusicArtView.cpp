/*
 * Draws album artwork cut to a circle or a rounded square, or a question mark on a disc while
 * there is no picture. The widget's size comes from m_frame and the drawn shape's from m_side, so
 * the art can sit inside a larger box. The setters store their values and schedule a repaint;
 * paintEvent() reads them all.
 */
#include "widgets/media/MusicArtView.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MediaViewKit.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicSettings.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarine::widgets::media {

MusicArtView::MusicArtView(Shape shape, double side, double frame, QWidget* parent)
    : QWidget(parent), m_shape(shape), m_side(side), m_frame(frame)
{
    setObjectName(QStringLiteral("musicArt"));
    setFixedSize(sizeHint());
}

void MusicArtView::setImage(const QImage& image)
{
    // Equal keys mean the same shared image data, so setting the same picture again costs no
    // repaint. Two null images compare equal as well.
    if (m_image.cacheKey() == image.cacheKey())
        return;
    m_image = image;
    update();
}

void MusicArtView::setSide(double side, double frame)
{
    m_side = side;
    m_frame = frame;
    // The fixed size must follow m_frame, as sizeHint() alone would not move the limits set
    // earlier.
    setFixedSize(sizeHint());
    update();
}

QSize MusicArtView::sizeHint() const
{
    // Rounded up so that a fractional frame is not cut: 22.5 gives 23 pixels.
    const int side = int(std::ceil(m_frame));
    return {side, side};
}

void MusicArtView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred in the widget: a side of 20 in a 24 pixel widget starts at 2, 2.
    const QRectF box((width() - m_side) / 2.0, (height() - m_side) / 2.0, m_side, m_side);
    QPainterPath clip;
    if (m_shape == Shape::stripCircle)
        clip.addEllipse(box);
    else
        clip.addRoundedRect(box, 6, 6);
    // For a 200x100 picture and a side of 20, the scaled size is 40x20 and 10 is cut off at the
    // left and right.
    if (!m_image.isNull()) {
        // Scaled to fill, the overflow cut off by the shape.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.setClipPath(clip);
        painter.drawImage(target, m_image);
        return;
    }
    // No outline round the disc; a pen is set again below because the text needs one.
    painter.setPen(Qt::NoPen);
    if (m_shape == Shape::stripCircle) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.2f);
        painter.setBrush(fill);
        painter.drawEllipse(box);
        painter.setPen(strip::secondaryColor(palette()));
        // The mark grows with the art: a side of 20 gives 13 pixels, a side of 30 gives 19.5.
        painter.setFont(pixelSizedFont(m_side * 13.0 / 20.0, QFont::Medium));
    } else {
        painter.setBrush(QColor(255, 255, 255, 191));
        painter.drawEllipse(box);
        painter.setPen(QColor(128, 128, 128));
        painter.setFont(pixelSizedFont(22, QFont::Medium));
    }
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace tessarine::widgets::media

#include "moc_MusicArtView.cpp"
