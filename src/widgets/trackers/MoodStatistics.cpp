/*
 * Turns stored check-ins into scores, counts and calendar places. The constructor takes a copy of
 * the mood list and loads the last 14 days, and the totals, distribution, best day and average all
 * work on those copies. moodDay(), days() and monthDays() ask the manager at the time of the call,
 * so the manager must outlive this object. Moods are compared by id, and their place in the list
 * gives their score.
 */
#include "widgets/trackers/MoodStatistics.h"

#include "widgets/trackers/TrackerTime.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::trackers {

MoodStatistics::MoodStatistics(const MoodManager& manager, QDateTime now)
    : m_manager(manager), m_now(now.toLocalTime()), m_moods(manager.moods())
{
    // Filled in the body because days() needs m_manager and m_now to be set already.
    m_fortnight = days(kStatisticDays);
}

MoodDay MoodStatistics::moodDay(int daysAgo) const
{
    // Steps by calendar days, not by 24 hours, so a clock change does not skip or repeat a day.
    const QDateTime date = m_now.addDays(-daysAgo);
    const QString key = dayKey(date.date());
    return MoodDay{key, date, m_manager.checkIns(key)};
}

QList<MoodDay> MoodStatistics::days(int count) const
{
    QList<MoodDay> list;
    for (int n = 0; n < count; ++n)
        list.append(moodDay(n));
    return list;
}

int MoodStatistics::totalCheckIns() const
{
    int total = 0;
    for (const MoodDay& day : m_fortnight)
        total += int(day.entries.size());
    return total;
}

// Scores count down the list: of 5 moods the first gets 4 and the last 0. A mood not in the list
// gets the middle, 5 / 2 = 2, so its check-ins pull a mean neither to the top nor to the bottom.
int MoodStatistics::moodScore(const Mood& mood) const
{
    const int n = int(m_moods.size());
    for (int i = 0; i < n; ++i) {
        if (m_moods.at(i).id == mood.id)
            return n - 1 - i;
    }
    return n / 2;
}

// Pairs are built in list order, which then decides between equal counts. Check-ins whose mood is
// not in the list are left out here although totalCheckIns() counts them, so the counts can add up
// to less than the total.
QList<MoodDistributionPair> MoodStatistics::moodDistribution() const
{
    QHash<QUuid, int> counts;
    for (const MoodDay& day : m_fortnight) {
        for (const MoodCheckIn& checkIn : day.entries)
            ++counts[checkIn.mood.id];
    }
    QList<MoodDistributionPair> pairs;
    for (const Mood& mood : m_moods) {
        const int count = counts.value(mood.id);
        if (count >= 1)
            pairs.append({mood, count});
    }
    sortMoodCountsDescending(pairs);
    return pairs;
}

std::optional<Mood> MoodStatistics::mostCommonMood() const
{
    const QList<MoodDistributionPair> pairs = moodDistribution();
    if (pairs.isEmpty())
        return std::nullopt;
    return pairs.first().mood;
}

std::optional<std::pair<QDateTime, QString>> MoodStatistics::bestDay() const
{
    if (totalCheckIns() < 1)
        return std::nullopt;
    const MoodDay* best = nullptr;
    double bestMean = 0;
    for (const MoodDay& day : m_fortnight) {
        if (day.entries.isEmpty())
            continue;
        qint64 sum = 0;
        for (const MoodCheckIn& checkIn : day.entries)
            sum += moodScore(checkIn.mood);
        const double mean = double(sum) / double(day.entries.size());
        // Days compete by mean, not by number of check-ins: scores 4 and 1 give 2.5 and beat a day
        // with a single 2. Testing for no best yet lets a day with mean 0 be chosen.
        if (!best || mean > bestMean) {
            best = &day;
            bestMean = mean;
        }
    }
    if (!best)
        return std::nullopt;
    return std::make_pair(best->dateObj, QLocale().toString(best->dateObj.date(), QStringLiteral("dddd")));
}

std::optional<Mood> MoodStatistics::averageMood() const
{
    const int total = totalCheckIns();
    const int n = int(m_moods.size());
    if (total < 1 || n == 0)
        return std::nullopt;
    qint64 sum = 0;
    for (const MoodDay& day : m_fortnight) {
        for (const MoodCheckIn& checkIn : day.entries)
            sum += moodScore(checkIn.mood);
    }
    // Every check-in weighs the same, whatever its day. Scores 4, 4 and 1 have mean 3, which with
    // 5 moods is index 5 - 1 - 3 = 1. A half rounds up, towards the better mood: 2.5 also gives
    // index 1.
    const qint64 rounded = std::llround(double(sum) / double(total));
    const qint64 index = std::clamp<qint64>(n - 1 - rounded, 0, n - 1);
    return m_moods.at(int(index));
}

// Reads each day from the manager, as the fortnight does not cover a month. A 30-day month
// starting on a Wednesday gives 3 blanks and 30 days, 33 places; the last week is not filled up.
// Days after today are listed too.
QList<MoodGridDay> MoodStatistics::monthDays() const
{
    const QDate today = m_now.date();
    const QDate first(today.year(), today.month(), 1);
    QList<MoodGridDay> places;
    // Qt counts Monday as 1; the grid's first column is Sunday.
    const int blanks = first.dayOfWeek() % 7;
    for (int i = 0; i < blanks; ++i)
        places.append(MoodGridDay{});
    for (int d = 1; d <= today.daysInMonth(); ++d) {
        const QDate date = first.addDays(d - 1);
        places.append(MoodGridDay{d, dominantMood(m_manager.checkIns(dayKey(date)), m_moods), d == today.day()});
    }
    return places;
}

int moodPercentage(int count, int total)
{
    if (total <= 0)
        return 0;
    // Because shares are cut off, three equal ones show 33 each and add up to 99.
    return int(double(count) / double(total) * 100.0);
}

void sortMoodCountsDescending(QList<MoodDistributionPair>& pairs)
{
    // The stable sort keeps pairs of equal count in the order they came in.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const MoodDistributionPair& a, const MoodDistributionPair& b) { return a.count > b.count; });
}

QString mediumDateText(const QDate& date)
{
    // Qt has no medium style: the locale's long date without its weekday and with the short month name
    // ("dddd, MMMM d, yyyy" in US English becomes "MMM d, yyyy").
    const QLocale locale;
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // The first alternative takes a leading weekday with the comma and space after it, the second
    // a trailing one with what stands before it. Four letters are required, so the day of the
    // month, "d" or "dd", stays.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, pattern.trimmed());
}

QString formatDayKeyAsMediumDate(const QString& key)
{
    // Keys have one fixed form, so they are parsed without the locale; only the output follows it.
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return key;
    return mediumDateText(date);
}

} // namespace tessarine::widgets::trackers
