#pragma once

#include "widgets/trackers/PomodoroBarChart.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::widgets::trackers {

class PomodoroManager;
class StatCard;

// The cycles of the 14 days up to `now`, oldest first: each day at `now`'s time of day, counted as
// the engine counts it (today's running count, other days from the archive).
QList<DayCount> lastFourteenDays(const PomodoroManager& manager, const QDateTime& now);
// The newest seven days' total.
qint64 weekTotal(const QList<DayCount>& days);
// The week's daily average with one decimal ("1.4"); "0.0" for an empty week.
QString dailyAverageText(qint64 weekTotal);

// The focus timer's Dashboard tab: a heading, three cards (today, this week, daily average) and the
// bar chart of the last 14 days; it follows the engine's counts as they change.
class PomodoroDashboardView : public QWidget {
    Q_OBJECT
public:
    PomodoroDashboardView(PomodoroManager& manager, platform::Clock& clock, QWidget* parent = nullptr);

    StatCard* todayCard() const { return m_today; }
    StatCard* weekCard() const { return m_week; }
    StatCard* averageCard() const { return m_average; }
    PomodoroBarChart* chart() const { return m_chart; }

    void refresh();

private:
    PomodoroManager& m_manager;
    platform::Clock& m_clock;
    StatCard* m_today = nullptr;
    StatCard* m_week = nullptr;
    StatCard* m_average = nullptr;
    PomodoroBarChart* m_chart = nullptr;
};

} // namespace tessarine::widgets::trackers
