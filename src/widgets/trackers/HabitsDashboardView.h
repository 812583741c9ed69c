#pragma once

#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/HabitTrendList.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace tessarine::widgets::trackers {

class StatCard;

// The day keys of today and the 13 days before it, oldest first.
QStringList lastFourteenDayKeys(const QDateTime& now);
// The share of `dates` found in `done`, each date counted once; 0 for no dates.
double habitCompletionRate(const QStringList& done, const QStringList& dates);

// The habits' Dashboard tab: habits done today, the streak, and each habit's last 14 days.
class HabitsDashboardView : public QWidget {
    Q_OBJECT
public:
    HabitsDashboardView(HabitManager& manager, QWidget* parent = nullptr);

    StatCard* todayCard() const { return m_today; }
    StatCard* streakCard() const { return m_streak; }
    HabitTrendList* rows() const { return m_rows; }

private:
    void refresh();

    HabitManager& m_manager;
    StatCard* m_today = nullptr;
    StatCard* m_streak = nullptr;
    QLabel* m_groupHeading = nullptr;
    HabitTrendList* m_rows = nullptr;
};

} // namespace tessarine::widgets::trackers
