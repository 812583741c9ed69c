#pragma once

#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/HabitRowList.h"

#include <QWidget>

class QLabel;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

// "Today's habits" and a row per habit. Show-all (the popover) lists every habit, those not done
// first; otherwise (the catalogue's full view) the habits the strip would show, without its count.
class HabitsWidgetView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyText =
        QStringLiteral("No habits yet. Add habits in Settings \u2192 Configure Tessarine \u2192 Habits.");

    HabitsWidgetView(HabitManager& manager, settings::WidgetSettingsStore& store, bool showAllHabits,
                     QWidget* parent = nullptr);

    bool showAllHabits() const { return m_showAll; }
    QList<Habit> visibleHabits() const;
    HabitRowList* rows() const { return m_rows; }
    QLabel* emptyText() const { return m_empty; }

private:
    void refresh();

    HabitManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_showAll;
    QLabel* m_empty = nullptr;
    HabitRowList* m_rows = nullptr;
};

} // namespace tessarine::widgets::trackers
