/*
 * Drawing, layout and refresh helpers shared by the desk views. The paint helpers build their
 * shapes through roundedRect, and CoalescedRefresh folds a burst of change requests into one
 * queued call.
 */
#include "widgets/desk/DeskStyle.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace tessarine::widgets::desk {

QFont emojiFont(const QFont& base, qreal pixelSize)
{
    QFont font = base;
    // A pixel size must be above zero for Qt, so 17.6 rounds to 18 but 0.2 becomes 1, not 0.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setFamilies({QStringLiteral("Noto Color Emoji"), base.family()});
    return font;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void fillRowBackground(QPainter& painter, const QRectF& rect, const QPalette& palette, qreal cornerRadius)
{
    painter.fillPath(roundedRect(rect, cornerRadius), strip::fillColor(palette));
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up ownership of the item, so it is deleted here; that does not delete the
        // widget it held.
        delete item;
    }
}

void drawAspectFill(QPainter& painter, const QImage& image, const QRectF& target, qreal cornerRadius)
{
    if (image.isNull() || target.isEmpty())
        return;
    // Scales the image up to cover the target, then maps the visible middle back to image pixels.
    // A 400x200 image in a 100x100 target fills 200x100, so the source starts at x = 50 * 400 /
    // 200 = 100, y = 0 and measures 200x200.
    const QSizeF filled = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF source(
        QPointF((filled.width() - target.width()) / 2.0 * image.width() / filled.width(),
                (filled.height() - target.height()) / 2.0 * image.height() / filled.height()),
        QSizeF(target.width() * image.width() / filled.width(), target.height() * image.height() / filled.height()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting keeps any clip the caller has already set; save and restore undo this one
    // afterwards.
    painter.setClipPath(roundedRect(target, cornerRadius), Qt::IntersectClip);
    painter.drawImage(target, image, source);
    painter.restore();
}

void makeInertInPreview(QWidget* widget, bool configureMenuBarPreview)
{
    if (configureMenuBarPreview)
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

CoalescedRefresh::CoalescedRefresh(QObject* context, std::function<void()> refresh)
    : m_context(context), m_refresh(std::move(refresh))
{
}

void CoalescedRefresh::request()
{
    if (m_pending)
        return;
    m_pending = true;
    // Qt drops the queued call if m_context is destroyed first. The call also uses this object, so
    // it must live as long as its context does.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // Cleared before the refresh runs, so a request made during it queues another turn and
            // is not lost.
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}

} // namespace tessarine::widgets::desk
