/*
 * Draws a three-quarter arc that turns while the widget is visible. Showing starts a timer, each
 * tick advances the angle and requests a repaint, and hiding stops the timer so a hidden indicator
 * causes no wakeups.
 */
#include "widgets/contacts/BusyIndicator.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/QuickTextAvatarView.h"
#include "widgets/contacts/SharedContactAvatarStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace tessarine::widgets::contacts {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the negated start makes
    // the arc turn clockwise. The span is 270 * 16 = 4320 units.
    painter.drawArc(QRectF(2, 2, 12, 12), -m_angle * 16, 270 * 16);
}

void BusyIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // Twelve steps of 30 degrees make a full turn; at 80 ms each that is about 960 ms.
    m_angle = (m_angle + 30) % 360;
    update();
}

void BusyIndicator::showEvent(QShowEvent*)
{
    // Zero means no timer is running; the check keeps a repeated show from starting a second one.
    if (!m_timer)
        m_timer = startTimer(80);
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

} // namespace tessarine::widgets::contacts

#include "moc_BusyIndicator.cpp"
