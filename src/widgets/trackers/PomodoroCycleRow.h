#pragma once

#include "widgets/trackers/CycleMarksView.h"

#include "widgets/trackers/PomodoroFillBarView.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

class PomodoroManager;

// The marks-and-bar row of the focus timer's strip item and full view: cycles done since start, the
// fill bar, and the cycles left of today's goal, each shown as the settings say.
class PomodoroCycleRow : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double markDiameter;
        double outlineWidth;
        double cornerRadius;
        QSize barSize; // a width of 0 takes what the row leaves
    };

    PomodoroCycleRow(PomodoroManager& manager, settings::WidgetSettingsStore& store, Metrics metrics,
                     QWidget* parent = nullptr);

    // max(max(goal, 1) - today's cycles, 0).
    static qint64 remainingMarks(qint64 dailyGoal, qint64 cyclesToday);

    CycleMarksView* completedMarks() const { return m_completed; }
    CycleMarksView* remainingMarksView() const { return m_remaining; }
    PomodoroFillBarView* fillBar() const { return m_bar; }

    void refresh();

private:
    PomodoroManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    CycleMarksView* m_completed;
    PomodoroFillBarView* m_bar;
    CycleMarksView* m_remaining;
};

} // namespace tessarine::widgets::trackers
