#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::widgets::trackers {

class PomodoroManager;
class StatCard;

struct DayCount {
    QDateTime date;
    qint64 count = 0;
    bool operator==(const DayCount&) const = default;
};

// The cycles of the 14 days up to `now`, oldest first: each day at `now`'s time of day, counted as
// the engine counts it (today's running count, other days from the archive).
QList<DayCount> lastFourteenDays(const PomodoroManager& manager, const QDateTime& now);
// The newest seven days' total.
qint64 weekTotal(const QList<DayCount>& days);
// The week's daily average with one decimal ("1.4"); "0.0" for an empty week.
QString dailyAverageText(qint64 weekTotal);

// A bar per day, left to right: bars share the width, the largest count (at least 2) reaches
// `maxBarHeight`, every bar is at least 4 high, and each carries its "M/d" date below.
class PomodoroBarChart : public QWidget {
    Q_OBJECT
public:
    PomodoroBarChart(const QList<DayCount>& data, double maxBarHeight, QWidget* parent = nullptr);

    QList<DayCount> data() const { return m_data; }
    void setData(const QList<DayCount>& data);
    double maxBarHeight() const { return m_maxBarHeight; }

    // The divisor of the bar heights: the largest count, or 1 when it is below 2 or there is no data.
    static double scale(const QList<DayCount>& data);
    static double barHeight(qint64 count, double scale, double maxBarHeight);
    // Where each bar is drawn for the current size.
    QList<QRectF> barRects() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double columnWidth() const;
    double labelHeight() const;

    QList<DayCount> m_data;
    double m_maxBarHeight;
};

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
