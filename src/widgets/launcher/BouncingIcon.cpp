/*
 * Turns a left press and release inside the icon into a bounce plus launch(), and the pointer's
 * coming and going into the hover animation. The scale lives in m_motion, whose changed signal
 * repaints the widget, and m_pressed ties a release to the press that began here.
 */
#include "widgets/launcher/BouncingIcon.h"

#include <QMouseEvent>

namespace tessarine::widgets::launcher {

BouncingIcon::BouncingIcon(std::function<bool()> magnifyOnHover, QWidget* parent)
    : QWidget(parent), m_motion(std::move(magnifyOnHover))
{
    setAttribute(Qt::WA_Hover);
    connect(&m_motion, &IconMotion::changed, this, qOverload<>(&QWidget::update));
}

void BouncingIcon::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && acceptsClicks()) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BouncingIcon::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the position is tested, so a release outside the icon also ends the press.
    m_pressed = false;
    if (rect().contains(event->position().toPoint()))
        m_motion.bounceAndLaunch([this] { launch(); });
    event->accept();
}

void BouncingIcon::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Drawn above its neighbours while hovered, so a magnified picture overlaps them.
    raise();
    m_motion.animateHover(true);
}

void BouncingIcon::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_motion.animateHover(false);
}

} // namespace tessarine::widgets::launcher

#include "moc_BouncingIcon.cpp"
