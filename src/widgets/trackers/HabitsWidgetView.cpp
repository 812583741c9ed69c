#include "widgets/trackers/HabitsWidgetView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ElidedLabel.h"
#include "strip/TextRowList.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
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
    m_list = new QVBoxLayout;
    m_list->setSpacing(12);
    layout->addLayout(m_list);
    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("habitsMore"));
    m_more->setTextFormat(Qt::PlainText);
    layout->addWidget(m_more);
    layout->addStretch(1);

    connect(&m_manager, &HabitManager::habitsChanged, this, &HabitsWidgetView::refresh);
    connect(&m_manager, &HabitManager::completionsChanged, this, &HabitsWidgetView::refresh);
    connect(&m_manager, &HabitManager::habitStripVisibleUntilChanged, this, &HabitsWidgetView::refresh);
    trackerSettings::habitsHideOnComplete.onChange(m_store, this, [this] { refresh(); });
    refresh();
}

QList<Habit> HabitsWidgetView::visibleHabits() const
{
    return m_showAll ? habitsNotDoneFirst(m_manager)
                     : filteredHabits(m_manager, trackerSettings::habitsHideOnComplete.get(m_store));
}

void HabitsWidgetView::refresh()
{
    for (HabitRowButton* row : std::as_const(m_rows)) {
        m_list->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_empty->setVisible(m_manager.habits().isEmpty());
    const QList<Habit> visible = visibleHabits();
    m_more->setText(strip::moreRowsText(visible.size() - HabitManager::kMaxListedHabits));
    m_more->setVisible(visible.size() > HabitManager::kMaxListedHabits);
    for (const Habit& habit : visible.mid(0, HabitManager::kMaxListedHabits)) {
        auto* row = new HabitRowButton(habit, m_manager.isCompletedToday(habit), this);
        // The row may go away in the redraw its own click causes; the manager outlives it.
        connect(row, &QAbstractButton::clicked, &m_manager,
                [manager = &m_manager, habit] { manager->toggleHabitToday(habit); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitsWidgetView.cpp"
