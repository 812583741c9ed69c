#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tessarine::platform {
class UserDefaults;
}

// The weather widget's stored settings, its weather-code tables and the short-term forecast rule.
namespace tessarine::widgets::market {

namespace weather {
inline const QString kShowIconKey = QStringLiteral("tessarine_weather_show_icon");
inline const QString kShowTemperatureKey = QStringLiteral("tessarine_weather_show_temperature");
inline const QString kShowForecastKey = QStringLiteral("tessarine_weather_show_forecast");
inline const QString kForecastWindowKey = QStringLiteral("tessarine_weather_forecast_window_minutes");
inline const QString kUpdateIntervalKey = QStringLiteral("tessarine_weather_update_interval_minutes");
// Which weather applications the strip item opens (desktop entry ids, first installed wins), and the
// forecast page it opens when none is installed ("{lat}" and "{lon}" stand for the coordinate).
inline const QString kAppIdsKey = QStringLiteral("tessarine_weather_app_ids");
inline const QString kForecastPageKey = QStringLiteral("tessarine_weather_forecast_page_url");

inline constexpr bool kDefaultShowIcon = true;
inline constexpr bool kDefaultShowTemperature = true;
inline constexpr bool kDefaultShowForecast = true;
inline constexpr qint64 kDefaultForecastWindowMinutes = 15;
inline constexpr qint64 kDefaultUpdateIntervalMinutes = 10;
const QStringList& defaultAppIds();
inline const QString kDefaultForecastPage = QStringLiteral("https://www.windy.com/?{lat},{lon},9");

using PickerOptions = QList<std::pair<QString, qint64>>;
// "Forecast look-ahead": 15, 30, 45 minutes and 1 hour.
const PickerOptions& weatherLookAheadPickerOptions();
// "Update frequency": 5, 10, 15, 30 minutes and 1 hour.
const PickerOptions& weatherUpdateFrequencyPickerOptions();
} // namespace weather

// A stored integer (a whole JSON number, not a boolean, text or fraction), else none.
std::optional<qint64> storedInteger(const platform::UserDefaults& defaults, const QString& key);
// A display toggle: the stored boolean, else the default.
bool loadWeatherFlag(const platform::UserDefaults& defaults, const QString& key, bool fallback);

// The update interval in minutes as the timer and the refresh limit use it: the stored integer when
// it is above 0, else 10 (a zero or negative value would make the timer spin).
qint64 weatherUpdateIntervalMinutes(const platform::UserDefaults& defaults);
double weatherUpdateIntervalSeconds(const platform::UserDefaults& defaults);
// The look-ahead in minutes: the stored integer, else 15. Not clamped.
qint64 weatherForecastWindowMinutes(const platform::UserDefaults& defaults);

QString weatherSymbolName(qint64 code);
QString weatherDescription(qint64 code);
// "Sun", "Cloudy", "Rain" or "Snow".
QString weatherCategory(qint64 code);

// A whole JSON number as an integer, else none (booleans, texts and fractions are not integers).
std::optional<qint64> jsonIntegerValue(const QJsonValue& value);

// The note on the next change of weather category within the look-ahead window ("Rain in 30m"), from
// the 15-minute precipitation series and the hourly codes of one forecast document; none when nothing
// changes or the series are unusable.
std::optional<QString> buildShortTermForecast(const QJsonObject& document, qint64 currentCode, const QDateTime& now,
                                              qint64 windowMinutes);

// The service's "yyyy-MM-dd'T'HH:mm", read as UTC; an invalid date when it does not parse.
QDateTime parseForecastTime(const QString& text);

} // namespace tessarine::widgets::market
