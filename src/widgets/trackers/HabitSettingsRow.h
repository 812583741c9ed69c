/*
 * Declares the settings row of a single habit. A habit comes in through the constructor or
 * setHabit(), and edits go out to the HabitManager instead of into the row's own copy.
 */
#pragma once

#include "widgets/trackers/HabitSFSymbolPicker.h"

#include "widgets/trackers/CustomSymbolPopover.h"

#include "widgets/trackers/HabitManager.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

// A habit's settings: its name, its symbol and a delete button. Edits are stored at every keystroke.
class HabitSettingsRow : public QWidget {
    Q_OBJECT
public:
    HabitSettingsRow(const Habit& habit, HabitManager& manager, QWidget* parent = nullptr);

    const Habit& habit() const { return m_habit; }
    void setHabit(const Habit& habit);
    QLineEdit* nameField() const { return m_name; }
    HabitSFSymbolPicker* picker() const { return m_picker; }
    QToolButton* deleteButton() const { return m_delete; }

private:
    void nameControls();
    // Applies the change to the manager's habit with this row's id, so fields changed elsewhere in
    // the meantime are kept.
    void store(const std::function<void(Habit&)>& change);

    Habit m_habit;
    // Held by reference: the manager must outlive the row.
    HabitManager& m_manager;
    QLineEdit* m_name = nullptr;
    HabitSFSymbolPicker* m_picker = nullptr;
    QToolButton* m_delete = nullptr;
};

} // namespace tessarine::widgets::trackers
