/*
 * Pins the exact text the market formatters write and the strings parseDecimal accepts. Tables
 * pair an input with its expected text, and a loop runs the formatter over them, naming the
 * failing input through a trace or a streamed value. The cases sit where the text changes form:
 * rounding ties, thresholds for units and decimals, signs and range limits. The locale test alone
 * changes process-wide state, and puts it back at its end.
 */
#include "widgets/market/MarketFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace tessarine::widgets::market {
namespace {

// Prices show four decimals below 1, two from 1 and none from 1000. The threshold looks at the
// unrounded price, so 999.999 keeps two decimals and reads $1000.00. With decimals hidden, halves
// round away from zero: 1000.5 gives $1001 there but $1000 otherwise.
TEST(MarketFormat, PricesFollowPrintfRoundingAndTheirThresholds)
{
    const struct {
        bool hideDecimals;
        double price;
        const char* expected;
    } cases[] = {
        {false, 0.5, "$0.5000"},      {false, 1, "$1.00"},      {false, 999.999, "$1000.00"}, {false, 1000, "$1000"},
        {false, 12345.678, "$12346"}, {false, 1000.5, "$1000"}, // ties to even
        {false, -2.5, "$-2.5000"},    {true, 2.5, "$3"},        {true, -2.5, "$-3"},          {true, 0.4, "$0"},
        {true, 1000.5, "$1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(formatPrice(c.hideDecimals, c.price), QString::fromUtf8(c.expected));
    }
}

// The sign is taken before rounding, so -0.00005 keeps its minus as -0.00%, and zero counts as
// positive.
TEST(MarketFormat, ChangePercentCarriesItsOwnSign)
{
    EXPECT_EQ(formatChangePercent(1.234), QStringLiteral("+1.23%"));
    EXPECT_EQ(formatChangePercent(0), QStringLiteral("+0.00%"));
    EXPECT_EQ(formatChangePercent(-0.5), QStringLiteral("-0.50%"));
    EXPECT_EQ(formatChangePercent(0.00005), QStringLiteral("+0.00%"));
    EXPECT_EQ(formatChangePercent(-0.00005), QStringLiteral("-0.00%"));
}

TEST(MarketFormat, TextsIgnoreTheUserLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // EXPECT rather than ASSERT lets a failure run on to the restoring lines; later tests in this
    // process would otherwise inherit the German locale.
    EXPECT_EQ(formatPrice(false, 1.5), QStringLiteral("$1.50"));
    EXPECT_EQ(formatCoordinate(51.5074), QStringLiteral("51.5074"));
    EXPECT_EQ(parseDecimal(u"12.5"), 12.5);
    EXPECT_EQ(parseDecimal(u"12,5"), std::nullopt);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previous);
}

TEST(MarketFormat, DegreesRoundHalvesToEven)
{
    const std::pair<double, const char*> cases[] = {{12.4, "12°"}, {12.5, "12°"}, {13.5, "14°"},
                                                    {-0.4, "-0°"}, {0.5, "0°"},   {-7.6, "-8°"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(formatDegrees(value), QString::fromUtf8(expected)) << value;
}

// Values no service really sends (a parse of "nan", "inf" or "1e308", a change over an open of 0.0000001)
// show a dash rather than "$nan" or a 309-digit label.
TEST(MarketFormat, UnshowableFiguresBecomeADash)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const QString dash(kNoFigure);
    // 1e12 is already out of range for a price, while 999999999999 below still prints.
    for (const double value : {nan, inf, -inf, 1e308, -1e308, 1e12}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(formatPrice(false, value), dash);
        EXPECT_EQ(formatPrice(true, value), dash);
        EXPECT_EQ(formatChangePercent(value), dash);
        EXPECT_EQ(formatDegrees(value), dash);
    }
    // The largest figures still shown stay within a label's reach.
    EXPECT_EQ(formatPrice(false, 999999999999.0), QStringLiteral("$999999999999"));
    EXPECT_EQ(formatChangePercent(123456789.0), QStringLiteral("+123456789.00%"));
    EXPECT_EQ(formatDegrees(-89.2), QStringLiteral("-89°"));
    EXPECT_EQ(formatDegrees(1e3), dash);

    EXPECT_EQ(formatTemperature(nan), dash);
    EXPECT_EQ(formatTemperature(-inf), dash);
    // The upper cap also takes infinity, so a check for finite values placed ahead of it would
    // break this line.
    EXPECT_EQ(formatTemperature(inf), QStringLiteral("100°"));
}

TEST(MarketFormat, CoordinatesAreShortestRoundTripText)
{
    const std::pair<double, const char*> cases[] = {
        {51.5074, "51.5074"}, {-0.1278, "-0.1278"}, {0.00001, "1e-05"}, {-0.00005, "-5e-05"},
        {0.0001, "0.0001"},   {51.0, "51"},         {0.0, "0"},         {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(formatCoordinate(value), QString::fromLatin1(expected)) << value;
}

TEST(MarketFormat, DecimalFieldsMustBeWholeNumbers)
{
    EXPECT_EQ(parseDecimal(u"187.44"), 187.44);
    EXPECT_EQ(parseDecimal(u"-3e2"), -300.0);
    // Nothing may surround the number, not even a space, and digits outside ASCII are refused.
    for (const char16_t* bad : {u"", u" 1.5", u"1.5 ", u"1.5x", u"N/D", u"+", u"١٢"})
        EXPECT_EQ(parseDecimal(bad), std::nullopt) << QString::fromUtf16(bad).toStdString();
}

// Rounding comes before the layout: 9.6 becomes 10 and needs no leading space, and 99.5 becomes
// 100, where the C is dropped and higher values stay.
TEST(MarketFormat, TemperatureKeepsTwoDigitsWidth)
{
    const std::pair<double, const char*> cases[] = {{45.4, "45°C"}, {45.5, "46°C"}, {9.6, "10°C"},  {99.4, "99°C"},
                                                    {9.4, " 9°C"},  {0.3, " 0°C"},  {99.5, "100°"}, {120, "100°"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(formatTemperature(value), QString::fromUtf8(expected)) << value;
}

TEST(MarketFormat, ByteCountsUseBinaryUnits)
{
    EXPECT_EQ(formatCompactBytes(0), QStringLiteral("0K"));
    EXPECT_EQ(formatCompactBytes(3ull << 20), QStringLiteral("3M"));
    EXPECT_EQ(formatCompactBytes(static_cast<std::uint64_t>(5.5 * (1ull << 30))), QStringLiteral("5.5G"));
    EXPECT_EQ(formatCompactBytes(1536), QStringLiteral("2K"));
    EXPECT_EQ(formatBytes(1ull << 30), QStringLiteral("1.00 GB"));
    EXPECT_EQ(formatBytes(1ull << 20), QStringLiteral("1.00 MB"));
    EXPECT_EQ(formatBytes(1023), QStringLiteral("1.0 KB"));
    // The unit is chosen from the exact count before rounding, so one byte short of a megabyte
    // reads 1024.0 KB.
    EXPECT_EQ(formatBytes((1ull << 20) - 1), QStringLiteral("1024.0 KB"));
    EXPECT_EQ(formatBytes(std::numeric_limits<std::uint64_t>::max()), QStringLiteral("17179869184.00 GB"));
}

} // namespace
} // namespace tessarine::widgets::market
