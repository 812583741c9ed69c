#pragma once

#include "widgets/trackers/MoodManager.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tessarine::widgets::trackers {

// One day of the week view, the history and the statistics: its key, an instant on it (now, moved back
// by whole days) and its check-ins, oldest first.
struct MoodDay {
    QString date;
    QDateTime dateObj;
    QList<MoodCheckIn> entries;
};

struct MoodDistributionPair {
    Mood mood;
    int count = 0;
};

// One place of the month grid: a blank before the 1st (no day) or a day with its dominant mood.
struct MoodGridDay {
    std::optional<int> day;
    std::optional<Mood> mood;
    bool isToday = false;
};

// Everything the mood dashboard shows, worked out from the store at `now`. The order of the mood list
// is the scale: the first mood is the best.
class MoodStatistics {
public:
    static constexpr int kStatisticDays = 14;
    static constexpr int kWeekDays = 7;
    static constexpr int kHistoryDays = 30;

    MoodStatistics(const MoodManager& manager, QDateTime now);

    QDateTime now() const { return m_now; }

    MoodDay moodDay(int daysAgo) const;
    // Days 0 .. count-1, today first.
    QList<MoodDay> days(int count) const;

    int totalCheckIns() const;
    QList<MoodDistributionPair> moodDistribution() const;
    int moodScore(const Mood& mood) const;
    std::optional<Mood> mostCommonMood() const;
    // The day of the best mean score (a tie goes to the more recent day) and its weekday name.
    std::optional<std::pair<QDateTime, QString>> bestDay() const;
    std::optional<Mood> averageMood() const;

    // The current month from Sunday: blanks, then every day with its dominant mood.
    QList<MoodGridDay> monthDays() const;

private:
    const MoodManager& m_manager;
    QDateTime m_now;
    QList<Mood> m_moods;
    QList<MoodDay> m_fortnight;
};

// A share of the fortnight's check-ins, truncated: 1 of 3 gives 33; 0 with no check-ins.
int moodPercentage(int count, int total);
void sortMoodCountsDescending(QList<MoodDistributionPair>& pairs);
// "yyyy-MM-dd" written as the locale's medium date ("Jan 5, 2026"); a key that is no date unchanged.
QString formatDayKeyAsMediumDate(const QString& key);
// The locale's medium date pattern: its short month name, day and four-digit year.
QString mediumDateText(const QDate& date);

} // namespace tessarine::widgets::trackers
