/*
 * Turns the manager's per-day counts into three summary cards and a bar chart. refresh() takes the
 * time from the clock once, builds the list of days from it, and uses that same list for the
 * weekly total, the average and the chart, so these agree with one another. It runs at
 * construction and on both of the manager's count signals; the range of days moves on when it
 * runs, as that is when the clock is read.
 */
#include "widgets/trackers/PomodoroDashboardView.h"

#include "platform/clock/Clock.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/StatCard.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackerTime.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::trackers {

QList<DayCount> lastFourteenDays(const PomodoroManager& manager, const QDateTime& now)
{
    QList<DayCount> days;
    // Offsets -13 to 0 give 14 days ending today: on 14 March the list runs from 1 to 14 March.
    for (int offset = -13; offset <= 0; ++offset) {
        const QDateTime date = now.addDays(offset);
        // A date outside the valid range is left out, so the list can be shorter than 14;
        // weekTotal() allows for that.
        if (!date.isValid())
            continue;
        days.append({date, manager.cyclesForDay(dayKey(date.date()))});
    }
    return days;
}

qint64 weekTotal(const QList<DayCount>& days)
{
    qint64 total = 0;
    // A full list of 14 is summed from index 7 to 13. With fewer than seven days the start would
    // be negative, so it is held at 0 and the whole list is summed.
    for (qsizetype i = std::max<qsizetype>(0, days.size() - 7); i < days.size(); ++i)
        total += days.at(i).count;
    return total;
}

QString dailyAverageText(qint64 total)
{
    // Always divided by seven, even if fewer days were summed: a total of 10 gives 1.43, shown as
    // "1.4". A total below 1 gives 0.0, so no negative average appears.
    const double average = total < 1 ? 0.0 : static_cast<double>(total) / 7.0;
    return QString::asprintf("%.1f", average);
}

// --- PomodoroDashboardView ----------------------------------------------------------------------------

PomodoroDashboardView::PomodoroDashboardView(PomodoroManager& manager, platform::Clock& clock, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_clock(clock)
{
    setObjectName(QStringLiteral("pomodoroDashboard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    auto* heading = new QLabel(QStringLiteral("Pomodoro Progress"), this);
    heading->setObjectName(QStringLiteral("dashboardHeading"));
    heading->setTextFormat(Qt::PlainText);
    applyTextStyle(heading, TextStyle::title2, QFont::DemiBold);
    layout->addWidget(heading);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    // The cards start with an empty value and the chart with no data; refresh() at the end of the
    // constructor fills them, so it must come after they are created.
    m_today = new StatCard(QStringLiteral("Today"), QString(), QStringLiteral("cycles"), this);
    m_week = new StatCard(QStringLiteral("This week"), QString(), QStringLiteral("cycles"), this);
    m_average = new StatCard(QStringLiteral("Daily avg"), QString(), QStringLiteral("cycles"), this);
    for (StatCard* card : {m_today, m_week, m_average})
        cards->addWidget(card, 1);
    layout->addLayout(cards);

    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    auto* sectionHeading = new QLabel(QStringLiteral("Last 14 days"), this);
    sectionHeading->setTextFormat(Qt::PlainText);
    applyTextStyle(sectionHeading, TextStyle::headline);
    section->addWidget(sectionHeading);
    m_chart = new PomodoroBarChart({}, 80, this);
    section->addWidget(m_chart);
    layout->addLayout(section);
    layout->addStretch(1);

    connect(&m_manager, &PomodoroManager::cyclesCompletedTodayChanged, this, &PomodoroDashboardView::refresh);
    connect(&m_manager, &PomodoroManager::cyclesByDateChanged, this, &PomodoroDashboardView::refresh);
    refresh();
}

void PomodoroDashboardView::refresh()
{
    const QList<DayCount> days = lastFourteenDays(m_manager, m_clock.now());
    const qint64 total = weekTotal(days);
    // Today's figure is read straight from the manager, not taken from the last entry of the list.
    m_today->setValue(QString::number(m_manager.cyclesCompletedToday()));
    m_week->setValue(QString::number(total));
    m_average->setValue(dailyAverageText(total));
    m_chart->setData(days);
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroDashboardView.cpp"
