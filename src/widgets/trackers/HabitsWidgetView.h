#pragma once

#include "widgets/trackers/HabitRowButton.h"

#include "widgets/trackers/HabitManager.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QVBoxLayout;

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
    QList<HabitRowButton*> rows() const { return m_rows; }
    QLabel* emptyText() const { return m_empty; }

private:
    void refresh();

    HabitManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_showAll;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QList<HabitRowButton*> m_rows;
    QLabel* m_more = nullptr;
};

} // namespace tessarine::widgets::trackers
