/*
 * Edits one habit in the settings. Each control hands its change to store(), which applies it to
 * the manager's present copy of the habit and writes it back, while the delete button calls the
 * manager directly. The row's own m_habit is renewed only by setHabit(), which also brings the
 * controls into line without setting off another store.
 */
#include "widgets/trackers/HabitSettingsRow.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/TextUnits.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackerSettingsKit.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::trackers {

HabitSettingsRow::HabitSettingsRow(const Habit& habit, HabitManager& manager, QWidget* parent)
    : QWidget(parent), m_habit(habit), m_manager(manager)
{
    setObjectName(QStringLiteral("habitSettingsRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    m_name = new QLineEdit(habit.name);
    m_name->setObjectName(QStringLiteral("habitName"));
    m_name->setPlaceholderText(QStringLiteral("Name"));
    layout->addWidget(new NamePlate(m_name, this));
    m_picker = new HabitSFSymbolPicker(habit.icon, this);
    layout->addWidget(m_picker);
    layout->addStretch(1);
    layout->addSpacing(8);
    m_delete = makeRowSymbolButton(QStringLiteral("trash"), QStringLiteral("deleteHabitButton"), this);
    layout->addWidget(m_delete);
    // The row shows no label: a screen reader hears what each control is for, and for which habit.
    m_name->setAccessibleName(QStringLiteral("Habit name"));
    // Needs the picker and the delete button to exist, so it comes after both are made.
    nameControls();

    // textEdited() and not textChanged(): the setText() in setHabit() must not be stored as if the
    // user had typed it.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { store([&](Habit& h) { h.name = text; }); });
    connect(m_picker, &HabitSFSymbolPicker::iconChosen, this,
            [this](const QString& icon) { store([&](Habit& h) { h.icon = icon; }); });
    connect(m_delete, &QToolButton::clicked, this, [this] { m_manager.deleteHabit(m_habit.id); });
}

void HabitSettingsRow::setHabit(const Habit& habit)
{
    m_habit = habit;
    // setText() moves the cursor to the end, so text that already matches is left alone; otherwise
    // a keystroke coming back through setHabit() would throw the user out of the middle of a word.
    if (m_name->text() != habit.name)
        m_name->setText(habit.name);
    m_picker->showIcon(habit.icon);
    nameControls();
}

// Two of the names contain the habit's name, so this runs again at every setHabit().
void HabitSettingsRow::nameControls()
{
    m_picker->setAccessibleName(QStringLiteral("Symbol of %1").arg(m_habit.name));
    m_delete->setAccessibleName(QStringLiteral("Delete %1").arg(m_habit.name));
    m_delete->setToolTip(QStringLiteral("Delete habit"));
}

void HabitSettingsRow::store(const std::function<void(Habit&)>& change)
{
    // The habit as stored now: an edit for a habit deleted meanwhile does nothing.
    for (Habit habit : m_manager.habits()) {
        if (habit.id != m_habit.id)
            continue;
        // The loop variable is a copy, so the change can be compared with what was stored, and an
        // edit that alters nothing never reaches updateHabit().
        const Habit before = habit;
        change(habit);
        if (habit != before)
            m_manager.updateHabit(habit);
        // Ids are taken as unique. Leaving here also keeps the loop from going on after
        // updateHabit() may have changed the habits.
        return;
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitSettingsRow.cpp"
