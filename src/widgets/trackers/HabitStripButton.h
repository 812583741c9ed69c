#pragma once

#include "widgets/trackers/HabitManager.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class MenuBarRightClickOverlay;
class PopoverAnchor;
} // namespace tessarine::strip

namespace tessarine::widgets::trackers {

// A habit on the strip: its symbol and its tick; a click toggles today.
class HabitStripButton : public QAbstractButton {
    Q_OBJECT
public:
    HabitStripButton(const Habit& habit, bool done, double scale, QWidget* parent = nullptr);
    static int sideAt(double scale);
    const Habit& habit() const { return m_habit; }
    bool isDone() const { return m_done; }
    int side() const { return m_side; }
    // Shows another state of the habit (renamed, ticked, a new symbol) in place.
    void setHabit(const Habit& habit, bool done);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Habit m_habit;
    bool m_done;
    int m_side;
};

} // namespace tessarine::widgets::trackers
