#pragma once

#include "widgets/trackers/HabitManager.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

// One habit of the full view: its tick, symbol and name on a faint rounded row; a click toggles today.
class HabitRowButton : public QAbstractButton {
    Q_OBJECT
public:
    HabitRowButton(const Habit& habit, bool done, QWidget* parent = nullptr);

    const Habit& habit() const { return m_habit; }
    bool isDone() const { return m_done; }
    QLabel* nameLabel() const { return m_name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshSymbols();

    Habit m_habit;
    bool m_done;
    QLabel* m_check = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
};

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
};

} // namespace tessarine::widgets::trackers
