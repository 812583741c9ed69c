/*
 * Shows two cards of totals and one trend per habit, where a trend is the share of the last 14
 * days on which the habit was done. Both manager signals lead to refresh(), which reads everything
 * again from the manager and hands the finished list to the row widget; no totals or rates are
 * cached here. The day keys are worked out once per refresh, so each habit is measured against the
 * same 14 days.
 */
#include "widgets/trackers/HabitsDashboardView.h"

#include "widgets/trackers/StatCard.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackerTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::trackers {

QStringList lastFourteenDayKeys(const QDateTime& now)
{
    // Days are the user's calendar days, so the time is made local before a date is taken from it;
    // near midnight the UTC date can be a different day.
    const QDateTime local = now.toLocalTime();
    QStringList keys;
    // Counting n down from 13 to 0 puts the oldest day first and today last, 14 keys in all.
    for (int n = 13; n >= 0; --n)
        keys.append(dayKey(local.addDays(-n).date()));
    return keys;
}

double habitCompletionRate(const QStringList& done, const QStringList& dates)
{
    if (dates.isEmpty())
        return 0;
    const QSet<QString> doneSet(done.cbegin(), done.cend());
    QSet<QString> counted;
    for (const QString& date : dates) {
        if (doneSet.contains(date))
            counted.insert(date);
    }
    // The casts keep the division from being done on integers. With 14 dates of which 7 are in
    // done, the result is 7 / 14 = 0.5; an entry in done outside the dates adds nothing.
    return double(counted.size()) / double(dates.size());
}

HabitsDashboardView::HabitsDashboardView(HabitManager& manager, QWidget* parent) : QWidget(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("habitsDashboard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    auto* heading = new QLabel(QStringLiteral("Habits Progress"), this);
    heading->setObjectName(QStringLiteral("dashboardHeading"));
    heading->setTextFormat(Qt::PlainText);
    applyTextStyle(heading, TextStyle::title2, QFont::DemiBold);
    layout->addWidget(heading);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    m_today = new StatCard(QStringLiteral("Today"), QString(), QStringLiteral("habits done"), this);
    m_streak = new StatCard(QStringLiteral("Streak"), QString(), QStringLiteral("days"), this);
    cards->addWidget(m_today, 1);
    cards->addWidget(m_streak, 1);
    layout->addLayout(cards);
    m_groupHeading = new QLabel(QStringLiteral("Per-habit completion (last 14 days)"), this);
    m_groupHeading->setTextFormat(Qt::PlainText);
    applyTextStyle(m_groupHeading, TextStyle::headline, QFont::DemiBold);
    layout->addWidget(m_groupHeading);
    m_rows = new HabitTrendList(this);
    m_rows->setAccessibleName(m_groupHeading->text());
    layout->addWidget(m_rows);
    layout->addStretch(1);
    connect(&m_manager, &HabitManager::habitsChanged, this, &HabitsDashboardView::refresh);
    connect(&m_manager, &HabitManager::completionsChanged, this, &HabitsDashboardView::refresh);
    refresh();
}

void HabitsDashboardView::refresh()
{
    const QList<Habit> habits = m_manager.habits();
    m_today->setValue(QStringLiteral("%1/%2").arg(m_manager.completedTodayCount()).arg(habits.size()));
    m_streak->setValue(QString::number(m_manager.currentStreak()));
    m_groupHeading->setVisible(!habits.isEmpty());
    const QStringList dates = lastFourteenDayKeys(m_manager.clock().now());
    const HabitCompletions completions = m_manager.completions();
    QList<HabitTrend> trends;
    trends.reserve(habits.size());
    for (const Habit& habit : habits)
        trends.append(HabitTrend{habit, habitCompletionRate(completions.value(habit.id), dates)});
    m_rows->setTrends(trends);
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitsDashboardView.cpp"
