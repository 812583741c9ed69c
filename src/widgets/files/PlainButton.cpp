/*
 * Leaves painting to the owner's `draw` and turns a left-button move past the drag distance into
 * `onDrag`; without these it paints nothing and clicks like a bare QAbstractButton.
 */
#include "widgets/files/PlainButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace tessarine::widgets::files {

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
        // Raised before the drag, so the release that ends it is no click.
        setDown(false);
        onDrag();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

} // namespace tessarine::widgets::files
