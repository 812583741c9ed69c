/*
 * Turns stored settings and forecast JSON into the values the weather widget works with. The
 * settings readers accept a value only when it has the expected type; otherwise a default applies.
 * Three separate tables map a weather code to a symbol name, a description and a coarse category.
 * The short-term forecast compares those categories over time and reads its JSON through strict
 * array helpers, which give nothing rather than partial data. The current time is passed in, and
 * the only state kept here is the constant lists.
 */
#include "widgets/market/WeatherModel.h"

#include "platform/defaults/UserDefaults.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace tessarine::widgets::market {

namespace weather {

// Built once on the first call; the returned reference stays usable afterwards.
const QStringList& defaultAppIds()
{
    // GNOME Weather, KDE's weather application, and Meteo (packaged and as a Flatpak).
    static const QStringList ids = {QStringLiteral("org.gnome.Weather"), QStringLiteral("org.kde.kweather"),
                                    QStringLiteral("com.gitlab.bitseater.meteo")};
    return ids;
}

const PickerOptions& weatherLookAheadPickerOptions()
{
    // The numbers are minutes, the unit the setting is stored in. They include the default of 15,
    // so an untouched setting matches an entry.
    static const PickerOptions options = {{QStringLiteral("15 minutes"), 15},
                                          {QStringLiteral("30 minutes"), 30},
                                          {QStringLiteral("45 minutes"), 45},
                                          {QStringLiteral("1 hour"), 60}};
    return options;
}

const PickerOptions& weatherUpdateFrequencyPickerOptions()
{
    // The default of 10 is among these values; a default outside the list would leave the picker
    // with nothing selected.
    static const PickerOptions options = {{QStringLiteral("5 minutes"), 5},
                                          {QStringLiteral("10 minutes"), 10},
                                          {QStringLiteral("15 minutes"), 15},
                                          {QStringLiteral("30 minutes"), 30},
                                          {QStringLiteral("1 hour"), 60}};
    return options;
}

} // namespace weather

std::optional<qint64> storedInteger(const platform::UserDefaults& defaults, const QString& key)
{
    const QVariant stored = defaults.object(key);
    // The type is checked before converting because QVariant would also turn a boolean or text
    // into a number: a stored true would read as 1.
    if (stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int)
        return stored.toLongLong();
    return std::nullopt;
}

bool loadWeatherFlag(const platform::UserDefaults& defaults, const QString& key, bool fallback)
{
    const QVariant stored = defaults.object(key);
    // A stored integer 1 is not a boolean, so it yields the fallback and not true.
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : fallback;
}

qint64 weatherUpdateIntervalMinutes(const platform::UserDefaults& defaults)
{
    const auto minutes = storedInteger(defaults, weather::kUpdateIntervalKey);
    // A stored 7 is kept although no picker entry offers it, while 0 or -5 gives 10.
    return minutes && *minutes > 0 ? *minutes : weather::kDefaultUpdateIntervalMinutes;
}

double weatherUpdateIntervalSeconds(const platform::UserDefaults& defaults)
{
    // In floating point, so a huge hand-written value cannot overflow.
    return static_cast<double>(weatherUpdateIntervalMinutes(defaults)) * 60.0;
}

qint64 weatherForecastWindowMinutes(const platform::UserDefaults& defaults)
{
    // A negative window makes buildShortTermForecast reject every future time, so no note appears;
    // 0 leaves only changes less than a minute ahead.
    return storedInteger(defaults, weather::kForecastWindowKey).value_or(weather::kDefaultForecastWindowMinutes);
}

QString weatherSymbolName(qint64 code)
{
    // Code 3 has no case of its own and takes the plain cloud of the default branch, as does any
    // unlisted code.
    switch (code) {
    case 0:
    case 1:
        return QStringLiteral("sun.max.fill");
    case 2:
        return QStringLiteral("cloud.sun.fill");
    case 45:
    case 48:
        return QStringLiteral("cloud.fog.fill");
    case 51:
    case 53:
    case 55:
        return QStringLiteral("cloud.drizzle.fill");
    case 56:
    case 57:
    case 66:
    case 67:
        return QStringLiteral("cloud.sleet.fill");
    case 61:
    case 63:
    case 65:
    case 80:
    case 81:
    case 82:
        return QStringLiteral("cloud.rain.fill");
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return QStringLiteral("cloud.snow.fill");
    case 95:
    case 96:
    case 99:
        return QStringLiteral("cloud.bolt.rain.fill");
    default:
        return QStringLiteral("cloud.fill");
    }
}

QString weatherDescription(qint64 code)
{
    if (code == 0)
        return QStringLiteral("Clear");
    if (code == 1)
        return QStringLiteral("Mainly clear");
    if (code == 2)
        return QStringLiteral("Partly cloudy");
    if (code == 3)
        return QStringLiteral("Overcast");
    if (code == 45 || code == 48)
        return QStringLiteral("Foggy");
    // The range includes 56, 57, 66 and 67, so they read "Rain" here although weatherSymbolName
    // gives them the sleet symbol.
    if (code >= 51 && code <= 67)
        return QStringLiteral("Rain");
    if (code >= 71 && code <= 77)
        return QStringLiteral("Snow");
    if (code >= 80 && code <= 82)
        return QStringLiteral("Rain showers");
    if (code == 85 || code == 86)
        return QStringLiteral("Snow showers");
    if (code >= 95 && code <= 99)
        return QStringLiteral("Thunderstorm");
    return QStringLiteral("Unknown");
}

// These words are compared to detect a change and are also printed in the note. The literals
// "Rain" and "Cloudy" in buildShortTermForecast must stay equal to them.
QString weatherCategory(qint64 code)
{
    if (code == 0 || code == 1)
        return QStringLiteral("Sun");
    if ((code >= 51 && code <= 67) || (code >= 80 && code <= 82) || (code >= 95 && code <= 99))
        return QStringLiteral("Rain");
    if ((code >= 71 && code <= 77) || code == 85 || code == 86)
        return QStringLiteral("Snow");
    // Codes 2, 3, 45 and 48 land here together with unknown ones, so a move from partly cloudy to
    // overcast or fog counts as no change.
    return QStringLiteral("Cloudy");
}

std::optional<qint64> jsonIntegerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 itself is out of range; anything below converts exactly.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return std::nullopt;
    // Only a finite whole number in range gets here; casting an infinite or too large double would
    // be undefined behaviour. 61.0 gives 61, while 61.5 has already given none.
    return static_cast<qint64>(number);
}

QDateTime parseForecastTime(const QString& text)
{
    const QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    if (!local.isValid())
        return QDateTime();
    // The clock reading is relabelled as UTC, not converted: 12:15 in the text becomes 12:15 UTC
    // whatever the machine's zone. A conversion would shift each slot by the zone's offset.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

namespace {

std::optional<QStringList> stringArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue& element : value.toArray()) {
        // One element of the wrong type rejects the whole array. Skipping it would shift the later
        // entries, and times are paired with values by index.
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

std::optional<QList<double>> numberArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<double> result;
    for (const QJsonValue& element : value.toArray()) {
        // A null among the numbers makes the series unusable; it is not read as zero.
        if (!element.isDouble())
            return std::nullopt;
        result.append(element.toDouble());
    }
    return result;
}

std::optional<QList<qint64>> integerArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> result;
    for (const QJsonValue& element : value.toArray()) {
        const auto integer = jsonIntegerValue(element);
        if (!integer)
            return std::nullopt;
        result.append(*integer);
    }
    return result;
}

QString changeNote(const QString& category, qint64 minutes)
{
    return category + QStringLiteral(" in ") + QString::number(minutes) + QStringLiteral("m");
}

} // namespace

std::optional<QString> buildShortTermForecast(const QJsonObject& document, qint64 currentCode, const QDateTime& now,
                                              qint64 windowMinutes)
{
    const QJsonValue minutely = document.value(QLatin1String("minutely_15"));
    if (!minutely.isObject())
        return std::nullopt;
    const auto slotTimes = stringArray(minutely.toObject().value(QLatin1String("time")));
    const auto precipitation = numberArray(minutely.toObject().value(QLatin1String("precipitation")));
    // The 15-minute series is required even when hourly codes are present. Two empty arrays pass,
    // and then the hourly loop alone decides.
    if (!slotTimes || !precipitation || slotTimes->size() != precipitation->size())
        return std::nullopt;

    std::optional<QStringList> hourTimes;
    std::optional<QList<qint64>> hourCodes;
    const QJsonValue hourly = document.value(QLatin1String("hourly"));
    if (hourly.isObject()) {
        hourTimes = stringArray(hourly.toObject().value(QLatin1String("time")));
        hourCodes = integerArray(hourly.toObject().value(QLatin1String("weather_code")));
    }
    // Hours are optional. The code list may be shorter than the time list, so both loops below
    // guard its size.
    const bool hasHours = hourTimes && hourCodes && !hourTimes->isEmpty();
    // Parsed once: a time that does not parse stays invalid and takes no part.
    QList<QDateTime> hours;
    if (hasHours) {
        for (const QString& time : *hourTimes)
            hours.append(parseForecastTime(time));
    }

    const QString current = weatherCategory(currentCode);
    // Whole minutes, with the rest cut off: 7 minutes 30 seconds ahead gives 7.
    auto minutesAhead = [&](const QDateTime& time) { return now.msecsTo(time) / 60000; };

    // For example, at 12:07 with a window of 15 and current code 3 (Cloudy), the 12:15 slot is 8
    // minutes ahead. An hourly code 61 at 12:00 makes it "Rain in 8m". Had it stayed Cloudy, the
    // 12:30 slot, 23 minutes ahead, would end the loop.
    for (qsizetype i = 0; i < slotTimes->size(); ++i) {
        const QDateTime slot = parseForecastTime((*slotTimes)[i]);
        if (!slot.isValid() || slot <= now)
            continue;
        const qint64 minutes = minutesAhead(slot);
        // This relies on ascending times: the first slot beyond the window ends the search.
        if (minutes > windowMinutes)
            break;
        std::optional<qint64> foundCode;
        if (hasHours) {
            for (qsizetype j = 0; j < hours.size(); ++j) {
                if (!hours[j].isValid() || j >= hourCodes->size())
                    continue;
                // Keeps the latest hour at or before the slot: with hours 12:00 and 13:00, a 12:45
                // slot takes the code of 12:00.
                if (hours[j] <= slot)
                    foundCode = (*hourCodes)[j];
                else
                    break;
            }
        }
        // Without an hourly code, precipitation can tell only Rain from Cloudy; 0.05 itself still
        // counts as Cloudy.
        const QString category = foundCode
                                     ? weatherCategory(*foundCode)
                                     : ((*precipitation)[i] > 0.05 ? QStringLiteral("Rain") : QStringLiteral("Cloudy"));
        if (category != current)
            return changeNote(category, minutes);
    }

    if (!hasHours)
        return std::nullopt;
    // The hours are also tried on their own, which finds a change when the 15-minute series ends
    // before the window does.
    const qsizetype count = std::min(hours.size(), hourCodes->size());
    for (qsizetype j = 0; j < count; ++j) {
        if (!hours[j].isValid() || hours[j] <= now)
            continue;
        const qint64 minutes = minutesAhead(hours[j]);
        if (minutes > windowMinutes)
            return std::nullopt;
        const QString category = weatherCategory((*hourCodes)[j]);
        if (category != current)
            return changeNote(category, minutes);
    }
    return std::nullopt;
}

} // namespace tessarine::widgets::market
