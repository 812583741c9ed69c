#include "strip/StripFocusRing.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace tessarine::strip {

namespace {
const QString kRingName = QStringLiteral("stripFocusRing");
}

StripFocusRing::StripFocusRing(QWidget* target) : QWidget(target)
{
    setObjectName(kRingName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    raise();
    show();
}

void StripFocusRing::set(QWidget* target, bool shown, const QRect& area)
{
    if (!target)
        return;
    auto* ring = target->findChild<StripFocusRing*>(kRingName, Qt::FindDirectChildrenOnly);
    if (!shown) {
        delete ring;
        return;
    }
    if (!ring)
        ring = new StripFocusRing(target);
    ring->m_area = area;
    ring->place();
}

void StripFocusRing::place()
{
    setGeometry(m_area.isEmpty() ? parentWidget()->rect() : m_area);
    update();
}

bool StripFocusRing::isShown(const QWidget* target)
{
    return target && target->findChild<StripFocusRing*>(kRingName, Qt::FindDirectChildrenOnly);
}

bool StripFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void StripFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip's text colour, edged in its opposite, reads over the strip in either look and over
    // an item's own background.
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor edge = ink.lightness() > 127 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 200);
    const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
    const double radius = std::min(outer.height() / 2, 8.0);
    painter.setPen(QPen(edge, 3.5));
    painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setPen(QPen(ink, 2));
    painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace tessarine::strip

#include "moc_StripFocusRing.cpp"
