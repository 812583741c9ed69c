/*
 * Checks two kinds of palette calculation: arithmetic, which gives a formatted result or nothing,
 * and unit conversion, which reads an amount with a unit and gives title and value pairs. Tables
 * pair each query with its exact output, and smaller tests pin the length limit and the number
 * formats. Refused input shows as an empty optional or an empty list.
 */
#include "palette/Calculator.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tessarine::palette;

namespace {

struct ArithmeticCase {
    const char* text;
    const char* result; // nullptr: no row
};

TEST(Calculator, EvaluatesExpressionsAndRefusesTheRest)
{
    // Power binds tighter than a leading minus, so -2^2 is -(2^2) = -4, and it groups to the
    // right, so 2^3^2 is 2^9 = 512. An exponent of 100 passes while 101 and -1 are refused. A
    // bracketed exponent is accepted, a bracketed base is not. Spaces are dropped, even inside a
    // number, but a tab is refused.
    const ArithmeticCase cases[] = {
        {"42", "42"},      {"1 000 + 1", "1001"},    {"2 ^ 10", "1024"},    {"1/3", "0.333333"},  {"-2^2", "-4"},
        {"--5", "5"},      {"2^3^2", "512"},         {"2^(1+1)", "4"},      {"2^0.5", "1.41421"}, {"5.+.5", "5.5"},
        {"-0", "0"},       {"2^100", "1.26765e+30"}, {"(2+3)*4-6/2", "17"}, {"(1+1)^2", nullptr}, {"2^101", nullptr},
        {"2^-1", nullptr}, {"1/0", nullptr},         {"0/0", nullptr},      {"5-", nullptr},      {"1.2.3", nullptr},
        {".", nullptr},    {"(1+2", nullptr},        {"abc", nullptr},      {"+-*", nullptr},     {"1\t+1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto result = evaluateArithmetic(QString::fromUtf8(c.text));
        if (c.result) {
            // Stops the test before an empty optional is dereferenced on the next line.
            ASSERT_TRUE(result.has_value()) << c.text;
            EXPECT_EQ(*result, QString::fromUtf8(c.result)) << c.text;
        } else {
            // The streamed text is evaluated only on failure, when result does hold a value.
            EXPECT_FALSE(result.has_value()) << c.text << " gave " << result->toStdString();
        }
    }
}

TEST(Calculator, LengthLimitCountsCharactersWithoutSpaces)
{
    // The sum is 29 ones plus 10, which is 39.
    const QString sixty = QStringLiteral("1+").repeated(29) + QStringLiteral("10"); // 60 characters
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_EQ(evaluateArithmetic(sixty), QStringLiteral("39"));
    // The spaced start replaces the first "1+", making 63 characters in all but still 60 without
    // the spaces.
    EXPECT_EQ(evaluateArithmetic(QStringLiteral(" 1 + ") + sixty.mid(2)), QStringLiteral("39"));
    EXPECT_FALSE(evaluateArithmetic(sixty + u'0').has_value());
}

struct UnitCase {
    const char* query;
    QStringList titles;
};

TEST(UnitConversions, PairAndSingleForms)
{
    // With no target, a row is given for each other unit of the same kind; with one, a single row.
    // Whole results print in full, as 500000 cm, and others keep four significant digits: 5000 /
    // 0.3048 = 16404.2 ft shows as 1.64e+04. A target of another kind, an unknown unit, a missing
    // amount or a full-width digit gives no rows.
    const UnitCase cases[] = {
        {"5 km",
         {"5.0 km = 3.107 mi", "5.0 km = 5000 m", "5.0 km = 5468 yd", "5.0 km = 1.64e+04 ft", "5.0 km = 1.969e+05 in",
          "5.0 km = 500000 cm", "5.0 km = 5000000 mm", "5.0 km = 2.7 nmi"}},
        {"5 kilometers to m", {"5.0 kilometers = 5000 m"}},
        {"5 KM TO M", {"5.0 km = 5000 m"}},
        {"convert 5 km to m please", {"5.0 km = 5000 m"}},
        {"100 c to f", {"100.0 c = 212 f"}},
        {"100 f", {"100.0 f = 37.78 c", "100.0 f = 310.9 k"}},
        {"5 lbs",
         {"5.0 lbs = 2.268 kg", "5.0 lbs = 0.3571 st", "5.0 lbs = 80 oz", "5.0 lbs = 2268 g", "5.0 lbs = 2.268e+06 mg",
          "5.0 lbs = 0.002268 t"}},
        {"1 in to cm", {"1.0 in = 2.54 cm"}},
        {"2.5 kg in lb", {"2.5 kg = 5.512 lb"}},
        // The sign belongs to the amount.
        {"-40 c to f", {"-40.0 c = -40 f"}},
        {"-3 m",
         {"-3.0 m = -0.003 km", "-3.0 m = -0.001864 mi", "-3.0 m = -3.281 yd", "-3.0 m = -9.843 ft",
          "-3.0 m = -118.1 in", "-3.0 m = -300 cm", "-3.0 m = -3000 mm", "-3.0 m = -0.00162 nmi"}},
        {"5 km to kg", {}},
        {"5 parsecs", {}},
        {"km", {}},
        {"５ km", {}},
    };
    for (const auto& c : cases) {
        QStringList titles;
        for (const ConversionPair& pair : unitConversions(QString::fromUtf8(c.query)))
            titles.append(pair.title);
        EXPECT_EQ(titles, c.titles) << c.query;
    }
}

TEST(UnitConversions, ValueIsTheNumberAlone)
{
    const auto pairs = unitConversions(QStringLiteral("5 km"));
    // Guards the index 1 used below.
    ASSERT_GE(pairs.size(), 2);
    EXPECT_EQ(pairs[1].title, QStringLiteral("5.0 km = 5000 m"));
    EXPECT_EQ(pairs[1].value, QStringLiteral("5000"));
}

TEST(UnitConversions, FormatsValuesAndAmounts)
{
    EXPECT_EQ(formatUnitValue(5000), QStringLiteral("5000"));
    // Negative zero must lose its sign.
    EXPECT_EQ(formatUnitValue(-0.0), QStringLiteral("0"));
    EXPECT_EQ(formatUnitValue(0.005), QStringLiteral("0.005"));
    // A whole number this large does switch to exponent form, unlike the 5000000 mm above.
    EXPECT_EQ(formatUnitValue(1e10), QStringLiteral("1e+10"));
    // Amounts keep one decimal even when whole, which is why the titles read 5.0 km.
    EXPECT_EQ(formatDoubleDescription(5), QStringLiteral("5.0"));
    EXPECT_EQ(formatDoubleDescription(2.5), QStringLiteral("2.5"));
}

} // namespace
