/*
 * Paints a row of equal circles, filled or outlined, whose number and spacing are set from
 * outside. Each setter stores its value, then asks the layout for a new size and the widget for a
 * repaint. The size hint and the painting read the same fields and stop at the same 4096 circles,
 * so the room asked for and the circles drawn agree.
 */
#include "widgets/trackers/CycleMarksView.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::widgets::trackers {

CycleMarksView::CycleMarksView(bool outlined, double diameter, double outlineWidth, QWidget* parent)
    : QWidget(parent), m_outlined(outlined), m_diameter(diameter), m_outlineWidth(outlineWidth)
{
    setObjectName(outlined ? QStringLiteral("remainingCycleMarks") : QStringLiteral("completedCycleMarks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CycleMarksView::setCount(qint64 count)
{
    // Clamped before the comparison, so setting -1 on an empty row changes nothing and causes no
    // repaint.
    count = std::max<qint64>(count, 0);
    if (m_count == count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

void CycleMarksView::setSpacing(double spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    updateGeometry();
    update();
}

QSize CycleMarksView::sizeHint() const
{
    // Wider than any screen is of no use; the count is bounded by what can be drawn.
    const double n = static_cast<double>(std::min<qint64>(m_count, 4096));
    // n circles have n - 1 gaps: three of diameter 6 with spacing 4 need 18 + 8 = 26. Zero is
    // handled apart because the gap term would turn negative.
    const double width = n > 0 ? n * m_diameter + (n - 1) * m_spacing : 0;
    return {int(std::ceil(width)), int(std::ceil(m_diameter))};
}

void CycleMarksView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::WindowText);
    const double y = (height() - m_diameter) / 2;
    const qint64 n = std::min<qint64>(m_count, 4096);
    for (qint64 i = 0; i < n; ++i) {
        const QRectF circle(double(i) * (m_diameter + m_spacing), y, m_diameter, m_diameter);
        if (m_outlined) {
            // The outline lies inside the circle's edge.
            const double inset = m_outlineWidth / 2;
            // A pen straddles its path, hence the inset by half its width: diameter 8 with a 2
            // wide outline draws a 6 wide ellipse whose stroke reaches out to 8.
            painter.setPen(QPen(color, m_outlineWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(circle);
        }
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_CycleMarksView.cpp"
