/*
 * Lays out completed marks, the fill bar and remaining marks side by side and keeps the marks in
 * step with the manager and the settings. The count signals and the setting callbacks lead to
 * refresh(), which rereads the values it needs, so it does not matter which of them changed. The
 * fill bar is given the manager and store and follows them by itself, which is why refresh()
 * leaves it alone.
 */
#include "widgets/trackers/PomodoroCycleRow.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::widgets::trackers {

// --- PomodoroCycleRow ---------------------------------------------------------------------------------

PomodoroCycleRow::PomodoroCycleRow(PomodoroManager& manager, settings::WidgetSettingsStore& store, Metrics metrics,
                                   QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("pomodoroCycleRow"));
    // Mouse events pass through the row to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_completed = new CycleMarksView(false, metrics.markDiameter, metrics.outlineWidth, this);
    m_bar = new PomodoroFillBarView(manager, store, metrics.cornerRadius, this);
    m_remaining = new CycleMarksView(true, metrics.markDiameter, metrics.outlineWidth, this);
    // A positive bar width fixes the bar, and the row with it; otherwise the bar expands, with
    // stretch 1 below, and shrinks no further than 20.
    if (metrics.barSize.width() > 0) {
        m_bar->setFixedSize(metrics.barSize);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_bar->setFixedHeight(metrics.barSize.height());
        m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_bar->setMinimumWidth(20);
    }
    layout->addWidget(m_completed, 0, Qt::AlignVCenter);
    layout->addWidget(m_bar, metrics.barSize.width() > 0 ? 0 : 1, Qt::AlignVCenter);
    layout->addWidget(m_remaining, 0, Qt::AlignVCenter);

    connect(&m_manager, &PomodoroManager::cyclesCompletedChanged, this, &PomodoroCycleRow::refresh);
    connect(&m_manager, &PomodoroManager::cyclesCompletedTodayChanged, this, &PomodoroCycleRow::refresh);
    for (const auto* setting :
         {&trackerSettings::pomodoroShowCompletedCycles, &trackerSettings::pomodoroShowRemainingCycles})
        setting->onChange(m_store, this, [this] { refresh(); });
    trackerSettings::pomodoroCycleSpacing.onChange(m_store, this, [this] { refresh(); });
    trackerSettings::pomodoroDailyCycleCount.onChange(m_store, this, [this] { refresh(); });
    refresh();
}

qint64 PomodoroCycleRow::remainingMarks(qint64 dailyGoal, qint64 cyclesToday)
{
    // A goal below 1 counts as 1. Goal 8 with 3 done gives 5, goal 0 with none done gives 1, and
    // goal 8 with 10 done gives 0.
    const qint64 goal = std::max<qint64>(dailyGoal, 1);
    qint64 left = 0;
    // As goal is at least 1, the subtraction can overflow only for a hugely negative cyclesToday;
    // the true result would then exceed the type's range, so the maximum stands in for it.
    if (__builtin_sub_overflow(goal, cyclesToday, &left))
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(left, 0);
}

void PomodoroCycleRow::refresh()
{
    const double spacing = static_cast<double>(std::max<qint64>(trackerSettings::pomodoroCycleSpacing.get(m_store), 0));
    // Layout spacing is an int, so the value is capped at 1000 before rounding; an enormous
    // setting would not fit the conversion. Negative settings have already become 0 above.
    layout()->setSpacing(int(std::lround(std::min(spacing, 1000.0))));
    m_completed->setSpacing(spacing);
    m_remaining->setSpacing(spacing);
    m_completed->setCount(m_manager.cyclesCompleted());
    m_remaining->setCount(
        remainingMarks(trackerSettings::pomodoroDailyCycleCount.get(m_store), m_manager.cyclesCompletedToday()));
    // A hidden marks view takes no room in the layout, so an expanding bar grows into its place.
    m_completed->setVisible(trackerSettings::pomodoroShowCompletedCycles.get(m_store));
    m_remaining->setVisible(trackerSettings::pomodoroShowRemainingCycles.get(m_store));
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroCycleRow.cpp"
