#pragma once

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

// The symbols a habit can take from the menu, in order.
const QStringList& habitSymbolPresets();
// The menu item standing for "type a name"; never stored.
inline const QString kCustomSymbolOption = QStringLiteral("__custom__");
// The menu's items for the current symbol: the presets, the current one when it is none of them, and
// the custom item.
QStringList habitSymbolOptions(const QString& icon);
// A typed symbol name: trimmed, and cut to the characters symbol names are made of (a-z, 0-9, ".", "-").
QString cleanedSymbolName(const QString& typed);

// A small popup in which any symbol name can be typed: Cancel (Escape) or Apply (Return).
class CustomSymbolPopover : public QFrame {
    Q_OBJECT
public:
    CustomSymbolPopover(const QString& text, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void applied(const QString& symbol);

private:
    void apply();

    QLineEdit* m_field = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

// An icon-only menu of symbols with a last item that opens the custom-name popup.
class HabitSFSymbolPicker : public QComboBox {
    Q_OBJECT
public:
    explicit HabitSFSymbolPicker(const QString& icon, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    // Shows a symbol chosen elsewhere, without announcing it.
    void showIcon(const QString& icon);
    CustomSymbolPopover* customPopover() const { return m_popover; }
    QString customIconName() const { return m_customIconName; }

signals:
    void iconChosen(const QString& icon);

private:
    void rebuild();
    void choose(int index);
    void openCustomPopover();

    QString m_icon;
    QString m_customIconName;
    bool m_rebuilding = false;
    QPointer<CustomSymbolPopover> m_popover;
};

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
    void store(const std::function<void(Habit&)>& change);

    Habit m_habit;
    HabitManager& m_manager;
    QLineEdit* m_name = nullptr;
    HabitSFSymbolPicker* m_picker = nullptr;
    QToolButton* m_delete = nullptr;
};

// The habits page: display options and the editable list of habits.
class HabitsSettingsPage : public QWidget {
    Q_OBJECT
public:
    HabitsSettingsPage(HabitManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    QList<HabitSettingsRow*> rows() const { return m_rows; }
    QLabel* emptyText() const { return m_empty; }

private:
    void refresh();

    HabitManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QList<HabitSettingsRow*> m_rows;
};

} // namespace tessarine::widgets::trackers
