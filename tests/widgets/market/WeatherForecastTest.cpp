/*
 * Checks how a short-term weather note such as "Rain in 15m" is derived from a forecast document,
 * and how the code tables, preferences and time parsing behind it behave. The forecast tests build
 * a small JSON document around a fixed "now", sometimes damage one series in it, then compare the
 * optional text returned. A note appears when an upcoming slot or hour falls in a different
 * category from the current code. The preference test reuses one in-memory store, so its later
 * expectations depend on the writes before them.
 */
#include "widgets/market/WeatherModel.h"

#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace tessarine::widgets::market {
namespace {

// "Now" in every case: 2026-01-15 09:00:00 UTC.
const QDateTime kNow(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);

// The format has no seconds, so an offset that isn't a whole number of minutes would be silently
// cut down. Sub-minute cases therefore shift "now" instead of the slot.
QString stamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
}

// A document with 15-minute slots at the given offsets from now (seconds) and hourly codes for the
// hours starting at the given offsets.
QJsonObject document(const QList<std::pair<qint64, double>>& slotOffsets, const QList<std::pair<qint64, qint64>>& hours,
                     bool withHourly = true)
{
    QJsonArray slotTimes, precipitation, hourTimes, codes;
    // Times and values are appended in pairs, so both arrays have equal length; tests that need a
    // mismatch must break it afterwards.
    for (const auto& [offset, mm] : slotOffsets) {
        slotTimes.append(stamp(kNow.addSecs(offset)));
        precipitation.append(mm);
    }
    for (const auto& [offset, code] : hours) {
        hourTimes.append(stamp(kNow.addSecs(offset)));
        codes.append(code);
    }
    QJsonObject doc{{QStringLiteral("minutely_15"), QJsonObject{{QStringLiteral("time"), slotTimes},
                                                                {QStringLiteral("precipitation"), precipitation}}}};
    // Without the flag the "hourly" key is absent altogether, not present with empty arrays, and
    // the given hours are ignored.
    if (withHourly)
        doc.insert(QStringLiteral("hourly"),
                   QJsonObject{{QStringLiteral("time"), hourTimes}, {QStringLiteral("weather_code"), codes}});
    return doc;
}

// A null pointer becomes an empty optional, which lets the case table spell "no note expected" as
// nullptr.
std::optional<QString> note(const char* text)
{
    return text ? std::optional(QString::fromUtf8(text)) : std::nullopt;
}

// Two passes are exercised. The first walks the 15-minute slots, judging each by the hour that
// covers it, or by precipitation when there is no hourly series. The second looks at hour starts
// and matters only if the first found no change inside the window.
TEST(ShortTermForecast, RuleCases)
{
    // The hour 08:00 covers slots up to 09:00; 09:00 covers the next hour, 10:00 the one after.
    const QList<std::pair<qint64, qint64>> cloudyThenRain = {{-3600, 3}, {0, 3}, {3600, 61}};
    // In the first row the slots lie 10, 25 and 40 minutes ahead, and code 61 starts at 30
    // minutes. The 40-minute slot is the first one in the rainy hour, so a window of 45 gives
    // "Rain in 40m". With a window of 30 that slot is out of reach, and the hour start itself
    // yields "Rain in 30m".
    const struct {
        const char* what;
        QJsonObject doc;
        // Compared by category, not by number: 95 against 80 is no change because both are Rain,
        // and the unknown 100 counts as Cloudy, the same as 3.
        qint64 currentCode;
        // In minutes, inclusive, and compared after rounding down: 959 seconds is 15 minutes and
        // fits a window of 15, while 960 seconds is 16 and does not.
        qint64 window;
        const char* expected;
        // Kept last with a default so that most rows can omit it. It moves "now" forward: 100 ms
        // turns a 900-second distance into 899.9 seconds, shown as 14m.
        qint64 nowOffsetMs = 0;
    } cases[] = {
        {"slot in a rainy hour within the window",
         document({{600, 0}, {1500, 0}, {2400, 0}}, {{-3600, 3}, {0, 3}, {1800, 61}}), 3, 45, "Rain in 40m"},
        {"the 15-minute pass ends past the window, the hourly pass decides",
         document({{600, 0}, {1500, 0}, {2400, 0}}, {{-3600, 3}, {0, 3}, {1800, 61}}), 3, 30, "Rain in 30m"},
        {"14 minutes 59.9 seconds count as 14", document({{900, 0}}, {{-60, 2}}), 0, 15, "Cloudy in 14m", 100},
        {"15 minutes 59 seconds is inside a window of 15", document({{960, 0}}, {{0, 2}}), 0, 15, "Cloudy in 15m",
         1000},
        {"16 minutes is past a window of 15, no hour in it either", document({{960, 0}}, {{0, 2}}), 0, 15, nullptr},
        {"a slot at now is skipped", document({{0, 0}, {900, 0}}, {{-3600, 0}, {0, 2}}), 0, 15, "Cloudy in 15m"},
        {"an hour's code outweighs precipitation", document({{900, 1.2}}, {{0, 0}}), 0, 15, nullptr},
        {"no hourly series: wet slot", document({{900, 0.06}}, {}, false), 0, 15, "Rain in 15m"},
        {"no hourly series: exactly 0.05 is dry", document({{900, 0.05}}, {}, false), 0, 15, "Cloudy in 15m"},
        {"no hourly series: dry slot ends rain", document({{600, 0}}, {}, false), 61, 15, "Cloudy in 10m"},
        {"the hourly pass counts from now to the hour", document({{300, 0}}, {{-1800, 0}, {1800, 71}}), 0, 60,
         "Snow in 30m"},
        {"rain-like codes are one category", document({{900, 0}}, {{0, 80}}), 95, 15, nullptr},
        {"snow showers differ from a thunderstorm", document({{900, 0}}, {{0, 85}}), 95, 15, "Snow in 15m"},
        {"unknown current code counts as cloudy", document({{900, 0}}, {{0, 3}}), 100, 15, nullptr},
        {"nothing changes", document({{900, 0}, {1800, 0}}, cloudyThenRain), 3, 30, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(buildShortTermForecast(c.doc, c.currentCode, kNow.addMSecs(c.nowOffsetMs), c.window),
                  note(c.expected));
    }
}

TEST(ShortTermForecast, UnusableMinutelySeriesGivesNoNote)
{
    // The rainy hour 15 minutes ahead would give a note by itself, so an empty result proves that
    // the hourly pass does not run without a usable minutely series.
    QJsonObject hoursOnly = document({}, {{900, 61}});
    hoursOnly.remove(QStringLiteral("minutely_15"));
    EXPECT_FALSE(buildShortTermForecast(hoursOnly, 0, kNow, 60));

    // Two times against one precipitation value: the series is rejected whole rather than read up
    // to the shorter length.
    QJsonObject mismatched = document({{900, 0}, {1800, 0}}, {{900, 61}});
    QJsonObject minutely = mismatched.value(QStringLiteral("minutely_15")).toObject();
    minutely.insert(QStringLiteral("precipitation"), QJsonArray{0.0});
    // QJsonObject::value returns a copy, so the edited series has to be put back to take effect.
    mismatched.insert(QStringLiteral("minutely_15"), minutely);
    EXPECT_FALSE(buildShortTermForecast(mismatched, 0, kNow, 60));

    QJsonObject textPrecipitation = document({{900, 0}}, {{900, 61}});
    minutely = textPrecipitation.value(QStringLiteral("minutely_15")).toObject();
    // Text that looks like a number is still not a number, and it spoils the series.
    minutely.insert(QStringLiteral("precipitation"), QJsonArray{QStringLiteral("0")});
    textPrecipitation.insert(QStringLiteral("minutely_15"), minutely);
    EXPECT_FALSE(buildShortTermForecast(textPrecipitation, 0, kNow, 60));
}

TEST(ShortTermForecast, BrokenHourlySeriesFallsBackToPrecipitation)
{
    QJsonObject doc = document({{900, 2.0}}, {{0, 0}});
    QJsonObject hourly = doc.value(QStringLiteral("hourly")).toObject();
    // A fractional code makes the hourly series unusable. Had the hour's original code 0 still
    // counted, it would match the current code and give no note; instead 2.0 mm decides.
    hourly.insert(QStringLiteral("weather_code"), QJsonArray{0.5});
    doc.insert(QStringLiteral("hourly"), hourly);
    EXPECT_EQ(buildShortTermForecast(doc, 0, kNow, 15), QStringLiteral("Rain in 15m"));

    // An hour that does not parse takes no part, and the walk goes on past it.
    QJsonObject garbled = document({{1800, 0}}, {{0, 0}, {900, 0}, {1500, 2}});
    hourly = garbled.value(QStringLiteral("hourly")).toObject();
    QJsonArray times = hourly.value(QStringLiteral("time")).toArray();
    // The slot at 30 minutes must take its code from the hour at 25 minutes, beyond the unreadable
    // one. The answer is 30m, not 25m, because the slot pass comes before the hourly pass.
    times.replace(1, QStringLiteral("soon"));
    hourly.insert(QStringLiteral("time"), times);
    garbled.insert(QStringLiteral("hourly"), hourly);
    EXPECT_EQ(buildShortTermForecast(garbled, 0, kNow, 30), QStringLiteral("Cloudy in 30m"));
}

// The three lookups are independent: 52 and 97 have their own description and the Rain category,
// yet use the plain cloud symbol that unknown codes also get.
TEST(WeatherCodes, SymbolDescriptionAndCategoryTables)
{
    const struct {
        qint64 code;
        const char* symbol;
        const char* description;
        const char* category;
    } cases[] = {
        {0, "sun.max.fill", "Clear", "Sun"},
        {1, "sun.max.fill", "Mainly clear", "Sun"},
        {2, "cloud.sun.fill", "Partly cloudy", "Cloudy"},
        {3, "cloud.fill", "Overcast", "Cloudy"},
        {48, "cloud.fog.fill", "Foggy", "Cloudy"},
        {52, "cloud.fill", "Rain", "Rain"},
        {55, "cloud.drizzle.fill", "Rain", "Rain"},
        {66, "cloud.sleet.fill", "Rain", "Rain"},
        {65, "cloud.rain.fill", "Rain", "Rain"},
        {77, "cloud.snow.fill", "Snow", "Snow"},
        {81, "cloud.rain.fill", "Rain showers", "Rain"},
        {86, "cloud.snow.fill", "Snow showers", "Snow"},
        {96, "cloud.bolt.rain.fill", "Thunderstorm", "Rain"},
        {97, "cloud.fill", "Thunderstorm", "Rain"},
        {4, "cloud.fill", "Unknown", "Cloudy"},
        {-1, "cloud.fill", "Unknown", "Cloudy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(weatherSymbolName(c.code), QString::fromLatin1(c.symbol));
        EXPECT_EQ(weatherDescription(c.code), QString::fromLatin1(c.description));
        EXPECT_EQ(weatherCategory(c.code), QString::fromLatin1(c.category));
    }
}

TEST(WeatherPreferences, IntegersOnlyAndNoSpinningInterval)
{
    auto defaults = platform::UserDefaults::inMemory();
    // With nothing stored, the defaults are a 15-minute window and a 10-minute interval, the
    // latter reported as 600 seconds.
    EXPECT_EQ(weatherForecastWindowMinutes(*defaults), 15);
    EXPECT_EQ(weatherUpdateIntervalSeconds(*defaults), 600);
    // A string is not converted, so the window stays at 15, whereas the integer 30 is accepted and
    // becomes 1800 seconds.
    defaults->setString(weather::kForecastWindowKey, QStringLiteral("30"));
    defaults->setInteger(weather::kUpdateIntervalKey, 30);
    EXPECT_EQ(weatherForecastWindowMinutes(*defaults), 15);
    EXPECT_EQ(weatherUpdateIntervalSeconds(*defaults), 1800);
    defaults->setInteger(weather::kForecastWindowKey, 7); // hand-written values are used as they are
    EXPECT_EQ(weatherForecastWindowMinutes(*defaults), 7);
    // Zero, negative, fractional and boolean values all fall back to 10 minutes, so a stored value
    // cannot make updates run without a pause.
    for (const QVariant& bad : {QVariant(qint64(0)), QVariant(qint64(-5)), QVariant(2.5), QVariant(true)}) {
        defaults->setObject(weather::kUpdateIntervalKey, bad);
        EXPECT_EQ(weatherUpdateIntervalMinutes(*defaults), 10) << bad.toString().toStdString();
    }
    // The largest qint64 times 60 is about 5.5e20, beyond 64-bit range; a wrapped product would
    // fail this comparison.
    defaults->setInteger(weather::kUpdateIntervalKey, std::numeric_limits<qint64>::max());
    EXPECT_GT(weatherUpdateIntervalSeconds(*defaults), 5e20);
}

// The text carries no zone, so it must be taken as UTC and not local time. The format is strict: a
// space in place of the "T", or added seconds, gives an invalid QDateTime.
TEST(WeatherPreferences, ForecastTimesAreReadAsUtc)
{
    EXPECT_EQ(parseForecastTime(QStringLiteral("2026-01-15T09:15")),
              QDateTime(QDate(2026, 1, 15), QTime(9, 15), Qt::UTC));
    EXPECT_FALSE(parseForecastTime(QStringLiteral("2026-01-15 09:15")).isValid());
    EXPECT_FALSE(parseForecastTime(QStringLiteral("2026-01-15T09:15:00")).isValid());
}

} // namespace
} // namespace tessarine::widgets::market
