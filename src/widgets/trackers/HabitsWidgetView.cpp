/*
 * Lists habits as rows that can be ticked, either all of them or a filtered set. A change in the
 * manager or in the hide-on-complete setting runs refresh(), which works out the visible habits
 * again and gives the row list a full new set of rows. A tick goes from the list to the manager
 * through onToggle, and its effect returns by the signals.
 */
#include "widgets/trackers/HabitsWidgetView.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

// --- HabitsWidgetView ---------------------------------------------------------------------------------

HabitsWidgetView::HabitsWidgetView(HabitManager& manager, settings::WidgetSettingsStore& store, bool showAllHabits,
                                   QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_showAll(showAllHabits)
{
    setObjectName(QStringLiteral("habitsWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_empty =
        addViewHeading(layout, this, QStringLiteral("Today's habits"), kEmptyText, QStringLiteral("habitsEmptyText"));
    m_rows = new HabitRowList(this);
    m_rows->setAccessibleName(QStringLiteral("Today's habits"));
    // The list may lose the row in the change its own click causes; the manager outlives it.
    m_rows->onToggle = [manager = &m_manager](const Habit& habit) { manager->toggleHabitToday(habit); };
    layout->addWidget(m_rows);
    layout->addStretch(1);

    connect(&m_manager, &HabitManager::habitsChanged, this, &HabitsWidgetView::refresh);
    connect(&m_manager, &HabitManager::completionsChanged, this, &HabitsWidgetView::refresh);
    connect(&m_manager, &HabitManager::habitStripVisibleUntilChanged, this, &HabitsWidgetView::refresh);
    trackerSettings::habitsHideOnComplete.onChange(m_store, this, [this] { refresh(); });
    // The first fill; the connections above report only later changes.
    refresh();
}

QList<Habit> HabitsWidgetView::visibleHabits() const
{
    return m_showAll ? habitsNotDoneFirst(m_manager)
                     : filteredHabits(m_manager, trackerSettings::habitsHideOnComplete.get(m_store));
}

void HabitsWidgetView::refresh()
{
    // The test is on all habits, not on the visible ones: if three habits exist and all are hidden
    // as done, the list is empty but the text saying there are none stays hidden.
    m_empty->setVisible(m_manager.habits().isEmpty());
    const QList<Habit> visible = visibleHabits();
    QList<HabitRow> rows;
    rows.reserve(visible.size());
    for (const Habit& habit : visible)
        rows.append(HabitRow{habit, m_manager.isCompletedToday(habit)});
    m_rows->setRows(rows);
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitsWidgetView.cpp"
