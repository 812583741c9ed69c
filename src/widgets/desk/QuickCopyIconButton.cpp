/*
 * Turns mouse presses and hover into callbacks and two small animations, then draws the subclass's
 * icon with the result. Input handlers change the pressed or hovered flag through setPressed() and
 * setHovered(), which aim an animation at the matching target. Each animation tick stores its
 * value in m_opacity or m_scale and asks for a repaint, and paintEvent() applies both before
 * calling paintIcon().
 */
#include "widgets/desk/QuickCopyIconButton.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace tessarine::widgets::desk {

QuickCopyIconButton::QuickCopyIconButton(QWidget* parent) : QWidget(parent)
{
    // Makes Qt repaint the widget when the pointer enters or leaves; the growth itself is started
    // by enterEvent() and leaveEvent().
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    m_opacityAnimation.setDuration(100);
    m_opacityAnimation.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    m_scaleAnimation.setDuration(150);
    m_scaleAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toReal();
        update();
    });
}

void QuickCopyIconButton::setIconSize(const QSizeF& size)
{
    if (m_iconSize == size)
        return;
    m_iconSize = size;
    updateGeometry();
    update();
}

void QuickCopyIconButton::setMagnifyOnHover(bool magnify)
{
    if (m_magnifyOnHover == magnify)
        return;
    m_magnifyOnHover = magnify;
    // Passing the unchanged flag recomputes the target, so a button already under the pointer
    // grows or shrinks at once. This is why setHovered() has no early return for an equal flag.
    setHovered(m_hovered);
}

QSize QuickCopyIconButton::sizeHint() const
{
    // Rounds up so a fractional icon is not cut: a width of 30.2 asks for 31, while the default 17
    // by 17 icon gets the 28 by 24 minimum. Hover growth is not counted.
    return {std::max(kMinimumWidth, int(std::ceil(m_iconSize.width()))),
            std::max(kMinimumHeight, int(std::ceil(m_iconSize.height())))};
}

void QuickCopyIconButton::handleLeftClick()
{
    // The callback runs before the dimming, so the button must still exist when it returns.
    if (onLeftClick)
        onLeftClick();
    // With presses at 0 and 100 ms, the second finds the flag already set, the first timer clears
    // it at 150 ms, and the timer at 250 ms changes nothing.
    setPressed(true);
    // Each press ends its own dimming; a later press does not cancel an earlier one.
    QTimer::singleShot(kPressMs, this, [this] { setPressed(false); });
}

void QuickCopyIconButton::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    m_opacityAnimation.stop();
    // Starting from the opacity on screen avoids a jump when a press ends before the fade has
    // finished.
    m_opacityAnimation.setStartValue(m_opacity);
    m_opacityAnimation.setEndValue(targetOpacity());
    m_opacityAnimation.start();
}

void QuickCopyIconButton::setHovered(bool hovered)
{
    m_hovered = hovered;
    const qreal target = targetScale();
    const bool running = m_scaleAnimation.state() == QAbstractAnimation::Running;
    // While running, the end value is compared, since m_scale is only passing through. If the
    // pointer leaves at 1.07 on the way to 1.15, the end differs from 1, so the animation restarts
    // from 1.07 down to 1; a repeated enter lets it run on.
    if (running ? qFuzzyCompare(m_scaleAnimation.endValue().toReal(), target) : qFuzzyCompare(m_scale, target))
        return;
    m_scaleAnimation.stop();
    m_scaleAnimation.setStartValue(m_scale);
    m_scaleAnimation.setEndValue(target);
    m_scaleAnimation.start();
}

void QuickCopyIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre, scaling and moving back keeps the centre fixed, so the icon
    // grows evenly. In a 28 by 24 widget, a 17 by 17 icon starts at (5.5, 3.5).
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    const QRectF iconRect(centre.x() - m_iconSize.width() / 2.0, centre.y() - m_iconSize.height() / 2.0,
                          m_iconSize.width(), m_iconSize.height());
    paintIcon(painter, iconRect);
}

void QuickCopyIconButton::mousePressEvent(QMouseEvent* event)
{
    // Accepting every button keeps the press from reaching the parent widget. Qt's default
    // double-click handler also calls this method, so the second press of a double click acts too.
    event->accept();
    if (event->button() == Qt::LeftButton)
        handleLeftClick();
    else if (event->button() == Qt::RightButton && onRightClick)
        onRightClick();
}

void QuickCopyIconButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QuickCopyIconButton::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // the right press already did its work
}

void QuickCopyIconButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void QuickCopyIconButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

} // namespace tessarine::widgets::desk

#include "moc_QuickCopyIconButton.cpp"
