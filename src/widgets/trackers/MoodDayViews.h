#pragma once

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

namespace tessarine::widgets::trackers {

// "S M T W T F S", Sunday first.
const QStringList& weekdayInitials();
// The month grid's title, "March 2026" in US English.
QString monthTitle(const QDate& date);
// A check-in's time of day in the locale's short form ("9:05 AM").
QString checkInTimeText(const QDateTime& timestamp);

// One day of the month grid: its number over the dominant mood's icon in a small disc (a faint disc
// without one); today has a bold number and a ring.
class MoodMonthCell : public QWidget {
    Q_OBJECT
public:
    MoodMonthCell(int day, std::optional<Mood> mood, bool isToday, QWidget* parent = nullptr);
    int day() const { return m_day; }
    const std::optional<Mood>& mood() const { return m_mood; }
    bool isToday() const { return m_isToday; }
    QSize sizeHint() const override { return {28, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_day;
    std::optional<Mood> m_mood;
    bool m_isToday;
};

// The current month from Sunday, each day showing the mood logged most on it.
class MoodMonthGridView : public QWidget {
    Q_OBJECT
public:
    MoodMonthGridView(const MoodStatistics& statistics, QWidget* parent = nullptr);
    QList<MoodMonthCell*> cells() const { return findChildren<MoodMonthCell*>(); }
};

// Today and the days before it as columns side by side, each listing its check-ins with their time.
class MoodWeekView : public QWidget {
    Q_OBJECT
public:
    MoodWeekView(const QList<MoodDay>& days, double scale, QWidget* parent = nullptr);
};

// One row per day, newest first: the medium date over the day's check-ins, or "—".
class MoodHistoryList : public QWidget {
    Q_OBJECT
public:
    MoodHistoryList(const QList<MoodDay>& days, double scale, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::trackers
