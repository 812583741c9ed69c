/*
 * Paints a button by hand: the icon centred at its icon size, then a focus ring over it. Its size
 * comes from the child layout if there is one, otherwise from the icon.
 */
#include "widgets/team/JiraPlainButton.h"

#include "strip/StripPopover.h"
#include "widgets/team/JiraViewStyle.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

namespace tessarine::widgets::team {

JiraPlainButton::JiraPlainButton(QWidget* parent) : QAbstractButton(parent)
{
    // Focus comes by Tab and not by a click, so pressing the button with the mouse draws no ring.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty(strip::kPaintsOwnFocus, true);
}

QSize JiraPlainButton::sizeHint() const
{
    if (layout())
        return layout()->sizeHint();
    return icon().isNull() ? QSize(0, 0) : iconSize();
}

void JiraPlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The opacity lasts for the whole paint, so a pressed button's ring fades with its icon.
    if (isDown())
        painter.setOpacity(0.6);
    if (!icon().isNull()) {
        const QSize side = iconSize();
        const QRect target(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
        icon().paint(&painter, target);
    }
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.8f);
        painter.setPen(QPen(ring, 1.5));
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 1, as half of the 1.5 pen (0.75) falls outside the path.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

} // namespace tessarine::widgets::team

#include "moc_JiraPlainButton.cpp"
