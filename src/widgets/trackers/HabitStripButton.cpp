/*
 * Shows a habit on the strip as two squares side by side, its symbol and its tick. The scale given
 * at construction fixes the side of the squares, and size and painting both follow from it. A
 * click does not change m_done here; a new state arrives through setHabit(), which repaints.
 */
#include "widgets/trackers/HabitStripButton.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace tessarine::widgets::trackers {

HabitStripButton::HabitStripButton(const Habit& habit, bool done, double scale, QWidget* parent)
    : QAbstractButton(parent), m_habit(habit), m_done(done), m_side(sideAt(scale))
{
    setObjectName(QStringLiteral("habitStripButton"));
    setToolTip(platform::plainToolTip(habit.name));
    setAccessibleName(habit.name);
    setFixedSize(sizeHint());
}

void HabitStripButton::setHabit(const Habit& habit, bool done)
{
    // An unchanged state costs no repaint. The size depends on the scale alone, so even a real
    // change needs no new layout.
    if (habit == m_habit && done == m_done)
        return;
    if (habit.name != m_habit.name) {
        setToolTip(platform::plainToolTip(habit.name));
        setAccessibleName(habit.name);
    }
    m_habit = habit;
    m_done = done;
    update();
}

int HabitStripButton::sideAt(double scale)
{
    // Rounded to whole pixels and at least 1: scale 1 gives 17, 1.5 gives 26 (from 25.5) and 0
    // gives 1.
    return std::max(1, int(std::lround(17 * scale)));
}

QSize HabitStripButton::sizeHint() const
{
    // Two squares and the gap of 2 that paintEvent() leaves between them: side 17 gives 36 x 17,
    // the tick starting at x = 19.
    return {2 * m_side + 2, m_side};
}

void HabitStripButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = palette().color(QPalette::WindowText);
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(QRect(0, 0, m_side, m_side), platform::paintedSymbol(this, m_habit.icon, m_side, color, ratio));
    painter.drawPixmap(
        QRect(m_side + 2, 0, m_side, m_side),
        platform::paintedSymbol(this, m_done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                m_side, color, ratio));
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitStripButton.cpp"
