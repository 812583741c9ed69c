#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Number texts of the stocks, weather and system monitor widgets. They never follow the user's
// locale: a price reads "$1.50" and a coordinate "51.5074" everywhere, and rounding is that of C's
// printf (an exact half goes to the even neighbour: "%.0f" of 12.5 is "12").
namespace tessarine::widgets::market {

// printf's "%.<precision>f".
QString formatFixed(double value, int precision);

// The shortest decimal text that reads back as the same double, in exponent form ("1e-05") when its
// magnitude is below 0.0001 (zero excepted): "51.5074", "-0.1278", "51".
QString formatCoordinate(double value);

// A whole field read as a decimal number in the C locale: no blanks around it, nothing after it.
std::optional<double> parseDecimal(QStringView text);

// What a figure from a service shows when no real quote or reading can be it: not a number, infinite,
// or so large that its digits would fill the strip ("1e308" written out is 309 digits).
inline constexpr QChar kNoFigure = QChar(0x2014);
// Largest magnitudes shown as numbers; anything beyond is kNoFigure.
inline constexpr double kMaxShownPrice = 1e12;
inline constexpr double kMaxShownChangePercent = 1e9;
inline constexpr double kMaxShownDegrees = 1000;

// A price: "$%.0f" of the price rounded half away from zero when decimals are hidden; otherwise
// "$%.0f" from 1000 on, "$%.2f" from 1 on, else "$%.4f". kNoFigure for a price that cannot be one.
QString formatPrice(bool hideDecimals, double price);
// "+" for a change of 0 or more, then "%.2f" and "%": "+1.23%", "-0.50%". kNoFigure when unshowable.
QString formatChangePercent(double change);

// "%.0f°": 12.5 gives "12°", -0.4 gives "-0°". kNoFigure when unshowable.
QString formatDegrees(double celsius);

// The system monitor's temperature: rounded half away from zero; above 99 "100°"; else "%d°C", with a
// blank before a single digit so the text keeps two digits' width. kNoFigure for not-a-number
// and for cold no sensor reads.
QString formatTemperature(double celsius);
// The value cut towards zero to a whole number, then "%": 42.9 gives "42%".
QString formatWholePercent(double value);
// Strip text: "%.1fG", "%.0fM" or "%.0fK" (1024-based).
QString formatCompactBytes(std::uint64_t bytes);
// Popover text: "%.2f GB", "%.2f MB" or "%.1f KB" (1024-based).
QString formatBytes(std::uint64_t bytes);

} // namespace tessarine::widgets::market
