/*
 * Builds a form with two parts: display options that read and write the settings store, and a list
 * of the habits held by the manager. The options are wired once in the constructor. The list is
 * driven by habitsChanged, which runs refresh() to match the row widgets to the habits. The add
 * button makes no row itself: it changes the manager, and rows come into being in refresh().
 */
#include "widgets/trackers/HabitsSettingsPage.h"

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

// --- HabitsSettingsPage ----------------------------------------------------------------------------

HabitsSettingsPage::HabitsSettingsPage(HabitManager& manager, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("habitsSettingsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(settings::makeCaption(
        QStringLiteral("Track daily habits. Click a habit to mark it complete for today."), this));

    QGroupBox* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Collapse"),
                                                   trackerSettings::habitsCollapsed.model(m_store), "value"));
    settings::addRow(display, settings::makeToggle(QStringLiteral("Hide on complete"),
                                                   trackerSettings::habitsHideOnComplete.model(m_store), "value"));
    auto* countRow = new QWidget(display);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 2, 0, 2);
    countLayout->addWidget(new QLabel(QStringLiteral("Habits in widget"), countRow));
    countLayout->addStretch(1);
    auto* countValue = settings::makeSecondaryText(QString(), countRow);
    countValue->setObjectName(QStringLiteral("habitsWidgetCountValue"));
    // Room for two digits is kept from the start, so the row does not shift when the number goes
    // from 9 to 10.
    countValue->setMinimumWidth(countValue->fontMetrics().horizontalAdvance(QStringLiteral("10")));
    countValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countLayout->addWidget(countValue);
    auto* stepper = new QSpinBox(countRow);
    stepper->setObjectName(QStringLiteral("habitsWidgetCount"));
    stepper->setAccessibleName(QStringLiteral("Habits in widget"));
    stepper->setRange(1, 10);
    stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    countLayout->addWidget(stepper);
    // The label shows the stored number as it is, while the stepper can hold only 1 to 10. A
    // stored 25 reads "25" beside a stepper at 10.
    auto showCount = [this, stepper, countValue] {
        const qint64 count = trackerSettings::habitsWidgetCount.get(m_store);
        countValue->setText(QString::number(count));
        // Once valueChanged is connected below, an unblocked setValue() would write the clamped
        // number back: a stored 25 would be shown as 10 and then saved as 10.
        const QSignalBlocker block(stepper);
        // Clamping comes before the cast, so a qint64 too big for int cannot be cut down to some
        // other number.
        stepper->setValue(int(std::clamp<qint64>(count, 1, 10)));
    };
    showCount();
    // countRow is given as the context because the callback holds pointers to two of its children,
    // stepper and countValue.
    trackerSettings::habitsWidgetCount.onChange(m_store, countRow, showCount);
    connect(stepper, &QSpinBox::valueChanged, this,
            [this](int value) { trackerSettings::habitsWidgetCount.set(m_store, value); });
    settings::addRow(display, countRow);
    settings::addRow(
        display, settings::makeCaption(
                     QStringLiteral("Hide on complete removes a habit from the strip and widget 2 seconds after you "
                                    "mark it done for today. It stays in the context menu and Configure."),
                     display));
    layout->addWidget(display);

    const EditableList list =
        makeEditableList(QStringLiteral("Habits"), QStringLiteral("Add Habit"), QStringLiteral("No habits"), this);
    list.addButton->setObjectName(QStringLiteral("addHabitButton"));
    connect(list.addButton, &QPushButton::clicked, this,
            [this] { m_manager.addHabit(QStringLiteral("New habit"), QStringLiteral("circle")); });
    m_empty = list.emptyText;
    m_empty->setObjectName(QStringLiteral("habitsEmptyText"));
    m_rowsLayout = list.rows;
    layout->addWidget(list.section);
    layout->addStretch(1);

    connect(&m_manager, &HabitManager::habitsChanged, this, &HabitsSettingsPage::refresh);
    refresh();
}

void HabitsSettingsPage::refresh()
{
    const QList<Habit> habits = m_manager.habits();
    m_empty->setVisible(habits.isEmpty());
    // A row is paired with its habit by id, so a habit that was renamed still matches its row and
    // can be updated in place through setHabit(). The last callback makes a row for a habit that
    // has none, and m_rows is the record of rows between calls.
    syncRows(
        m_rows, m_rowsLayout, habits,
        [](const HabitSettingsRow& row, const Habit& habit) { return row.habit().id == habit.id; },
        [](HabitSettingsRow& row, const Habit& habit) { row.setHabit(habit); },
        [this](const Habit& habit) { return new HabitSettingsRow(habit, m_manager, this); });
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitsSettingsPage.cpp"
