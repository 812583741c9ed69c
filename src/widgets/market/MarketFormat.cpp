/*
 * Turns doubles and byte counts into short display texts and reads decimals back, using
 * std::to_chars and std::from_chars because they ignore the locale. Price, change and temperature
 * texts first pass a range check that answers kNoFigure, then pick a precision or unit by
 * magnitude, mostly leaving the digits to formatFixed. A conversion that fails comes back as an
 * empty string or nullopt. The functions keep no state, so they can be called in any order.
 */
#include "widgets/market/MarketFormat.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tessarine::widgets::market {

QString formatFixed(double value, int precision)
{
    // Large enough for any double in fixed notation (309 digits) plus sign, point and decimals.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    // Fails only when the text overruns the buffer: beside 309 digits, a sign and a point, 89
    // decimals still fit.
    if (result.ec != std::errc())
        return QString();
    // to_chars writes no terminating zero, so the length has to come from the end pointer it
    // returns.
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString formatCoordinate(double value)
{
    std::array<char, 64> buffer{};
    // 0.00005 becomes "5e-05" while 0.0001 stays fixed. Fixed form spells out each digit, so a
    // huge value such as 1e300 does not fit the 64 characters and yields an empty string.
    const bool exponent = std::isfinite(value) && value != 0.0 && std::fabs(value) < 0.0001;
    const auto result =
        exponent ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific)
                 : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

std::optional<double> parseDecimal(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    // The length check catches a character lost in the conversion to Latin-1, which would
    // otherwise let a damaged field parse.
    if (latin.isEmpty() || latin.size() != text.size())
        return std::nullopt;
    double value = 0;
    const char* end = latin.constData() + latin.size();
    const auto [ptr, ec] = std::from_chars(latin.constData(), end, value);
    // from_chars stops at the first character it cannot use, so "1.5x" is caught by ptr != end. It
    // takes no leading plus, but does read "1e3", "inf" and "nan": a result need not be finite.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

namespace {

bool shownAsNumber(double value, double maxMagnitude)
{
    // The limit itself is already out: a price of exactly 1e12 shows as kNoFigure.
    return std::isfinite(value) && std::fabs(value) < maxMagnitude;
}

} // namespace

QString formatPrice(bool hideDecimals, double price)
{
    if (!shownAsNumber(price, kMaxShownPrice))
        return QString(kNoFigure);
    const QString dollar = QStringLiteral("$");
    // Rounding first makes 2.5 read "$3"; formatFixed alone would send the half to the even
    // neighbour, "$2".
    if (hideDecimals)
        return dollar + formatFixed(std::round(price), 0);
    // The branch is chosen before rounding, so 999.996 still takes two decimals and reads
    // "$1000.00".
    if (price >= 1000)
        return dollar + formatFixed(price, 0);
    if (price >= 1)
        return dollar + formatFixed(price, 2);
    return dollar + formatFixed(price, 4);
}

QString formatChangePercent(double change)
{
    if (!shownAsNumber(change, kMaxShownChangePercent))
        return QString(kNoFigure);
    return (change >= 0 ? QStringLiteral("+") : QString()) + formatFixed(change, 2) + QStringLiteral("%");
}

QString formatDegrees(double celsius)
{
    if (!shownAsNumber(celsius, kMaxShownDegrees))
        return QString(kNoFigure);
    return formatFixed(celsius, 0) + QChar(0x00B0);
}

QString formatTemperature(double celsius)
{
    // Casting not-a-number or a huge negative value to an integer below is undefined; anything
    // large and positive falls under the 100° rule.
    if (std::isnan(celsius) || celsius <= -kMaxShownDegrees)
        return QString(kNoFigure);
    // Rounded before the width is chosen: 99.5 already reads "100°", and 9.6 becomes "10°C"
    // without a blank.
    const double rounded = std::round(celsius);
    if (rounded > 99)
        return QStringLiteral("100") + QChar(0x00B0);
    const QString degrees = QChar(0x00B0) + QStringLiteral("C");
    const auto whole = static_cast<long long>(rounded);
    const QString digits = QString::number(whole);
    if (rounded >= 10)
        return digits + degrees;
    // printf's "% d": a blank where a plus sign would go.
    return (whole >= 0 ? QStringLiteral(" ") : QString()) + digits + degrees;
}

QString formatWholePercent(double value)
{
    return QString::number(static_cast<long long>(std::trunc(value))) + u'%';
}

QString formatCompactBytes(std::uint64_t bytes)
{
    const double x = static_cast<double>(bytes);
    // The unit is chosen before rounding: 1023.9 MiB stays in the middle branch and reads "1024M".
    // Zero bytes read "0K".
    if (x / 1073741824.0 >= 1)
        return formatFixed(x / 1073741824.0, 1) + QStringLiteral("G");
    if (x / 1048576.0 >= 1)
        return formatFixed(x / 1048576.0, 0) + QStringLiteral("M");
    return formatFixed(x / 1024.0, 0) + QStringLiteral("K");
}

QString formatBytes(std::uint64_t bytes)
{
    const double x = static_cast<double>(bytes);
    if (x / 1073741824.0 >= 1)
        return formatFixed(x / 1073741824.0, 2) + QStringLiteral(" GB");
    if (x / 1048576.0 >= 1)
        return formatFixed(x / 1048576.0, 2) + QStringLiteral(" MB");
    return formatFixed(x / 1024.0, 1) + QStringLiteral(" KB");
}

} // namespace tessarine::widgets::market
