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

} // namespace tessarine::widgets::trackers
