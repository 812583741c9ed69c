/*
 * Declares a widget that edits habits through the manager and display options through the settings
 * store, keeping its row widgets from one refresh to the next.
 */
#pragma once

#include "widgets/trackers/HabitSettingsRow.h"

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

// The habits page: display options and the editable list of habits.
class HabitsSettingsPage : public QWidget {
    Q_OBJECT
public:
    HabitsSettingsPage(HabitManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    QList<HabitSettingsRow*> rows() const { return m_rows; }
    QLabel* emptyText() const { return m_empty; }

private:
    void refresh();

    // Held by reference and not owned: the manager and the store must outlive the page.
    HabitManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    // The rows now in the list, which refresh() matches to the habits by id.
    QList<HabitSettingsRow*> m_rows;
};

} // namespace tessarine::widgets::trackers
