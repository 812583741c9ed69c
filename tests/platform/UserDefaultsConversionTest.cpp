/*
 * Checks what a settings store gives back when a value stored as one kind is read as another. A
 * table drives the scalar readers: a parameterised test puts a row's value into a new in-memory
 * store and compares the bool, integer, double and string readings with that row. Two plain tests
 * then cover dates, data, lists and dictionaries, which are not converted from other kinds, and
 * the normalising and refusing done when an object is set.
 */
#include "platform/defaults/UserDefaults.h"

#include <QSize>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tessarine::platform::UserDefaults;

namespace {

// The label also becomes the test's name, so labels must stay distinct after the name generator at
// the end of the table has replaced their punctuation.
struct Stored {
    const char* label;
    QVariant value;
};

// One row per stored value; what each reader gives, with the caller's defaults true / 77 / 7.5 /
// "default" so "fell back to the default" is told apart from a converted zero.
struct Row {
    Stored stored;
    bool asBool;
    qint64 asInteger;
    double asDouble;
    // Without a value when the stored kind has no string reading. A stored empty string is
    // different: it reads as a present but empty QString.
    std::optional<QString> asString;
};

// One key serves all the rows, because every test run builds its own store.
const QString kKey = QStringLiteral("k");

class CrossKindRead : public ::testing::TestWithParam<Row> {};

TEST_P(CrossKindRead, ConvertsLikeThePlatformPreferences)
{
    const Row& row = GetParam();
    auto defaults = UserDefaults::inMemory();
    // The invalid QVariant of the "absent" row must leave the key unset, so that the readers below
    // fall back to their defaults.
    defaults->setObject(kKey, row.stored.value);

    EXPECT_EQ(defaults->boolValue(kKey, true), row.asBool) << "bool";
    EXPECT_EQ(defaults->integer(kKey, 77), row.asInteger) << "integer";
    EXPECT_DOUBLE_EQ(defaults->doubleValue(kKey, 7.5), row.asDouble) << "double";
    EXPECT_EQ(defaults->string(kKey), row.asString) << "string";
    // The overload with a default must agree with the optional one: a stored byte array gives
    // "default", while a stored empty string stays empty.
    EXPECT_EQ(defaults->string(kKey, QStringLiteral("default")), row.asString.value_or(QStringLiteral("default")));
}

const qint64 kMax = std::numeric_limits<qint64>::max();
const qint64 kMin = std::numeric_limits<qint64>::min();

// The readers judge the same text differently: "2e3" is 2 as an integer, where reading stops at
// the e, but 2000 as a double. ".5" is false as a bool although the stored double 0.25 is true.
// Numbers out of range clamp to the qint64 limits instead of wrapping, and kinds without a scalar
// form give the defaults 77 and 7.5, not zero.
INSTANTIATE_TEST_SUITE_P(
    Table, CrossKindRead,
    ::testing::Values(
        Row{{"bool true", true}, true, 1, 1, QStringLiteral("1")},
        Row{{"bool false", false}, false, 0, 0, QStringLiteral("0")},
        Row{{"int 12", qint64(12)}, true, 12, 12, QStringLiteral("12")},
        Row{{"int 0", qint64(0)}, false, 0, 0, QStringLiteral("0")},
        Row{{"int -3", qint64(-3)}, true, -3, -3, QStringLiteral("-3")},
        Row{{"double 1.5", 1.5}, true, 1, 1.5, QStringLiteral("1.5")},
        Row{{"double -2.9 truncates", -2.9}, true, -2, -2.9, QStringLiteral("-2.9")},
        Row{{"double 12.0", 12.0}, true, 12, 12, QStringLiteral("12")},
        Row{{"double 0.25", 0.25}, true, 0, 0.25, QStringLiteral("0.25")},
        Row{{"double 1e30 clamps", 1e30}, true, kMax, 1e30, QStringLiteral("1e+30")},
        Row{{"double -1e30 clamps", -1e30}, true, kMin, -1e30, QStringLiteral("-1e+30")},
        Row{{"string 12abc", QStringLiteral("12abc")}, true, 12, 12, QStringLiteral("12abc")},
        Row{{"string abc", QStringLiteral("abc")}, false, 0, 0, QStringLiteral("abc")},
        Row{{"string spaces -7.5x", QStringLiteral("  -7.5x")}, true, -7, -7.5, QStringLiteral("  -7.5x")},
        Row{{"string YES", QStringLiteral("YES")}, true, 0, 0, QStringLiteral("YES")},
        Row{{"string yes", QStringLiteral(" yes")}, true, 0, 0, QStringLiteral(" yes")},
        Row{{"string true", QStringLiteral("true")}, true, 0, 0, QStringLiteral("true")},
        Row{{"string no", QStringLiteral("no")}, false, 0, 0, QStringLiteral("no")},
        Row{{"string false", QStringLiteral("false")}, false, 0, 0, QStringLiteral("false")},
        Row{{"string 0", QStringLiteral("0")}, false, 0, 0, QStringLiteral("0")},
        Row{{"string 007", QStringLiteral("007")}, true, 7, 7, QStringLiteral("007")},
        Row{{"string .5", QStringLiteral(".5")}, false, 0, 0.5, QStringLiteral(".5")},
        Row{{"string 2e3", QStringLiteral("2e3")}, true, 2, 2000, QStringLiteral("2e3")},
        Row{{"string inf stays text", QStringLiteral("inf")}, false, 0, 0, QStringLiteral("inf")},
        Row{{"string huge integer clamps", QStringLiteral("99999999999999999999")},
            true,
            kMax,
            1e20,
            QStringLiteral("99999999999999999999")},
        Row{{"string huge negative clamps", QStringLiteral("-99999999999999999999")},
            true,
            kMin,
            -1e20,
            QStringLiteral("-99999999999999999999")},
        Row{{"string empty", QString()}, false, 0, 0, QString()},
        Row{{"data", QByteArray("12")}, true, 77, 7.5, std::nullopt},
        Row{{"date", QDateTime::fromSecsSinceEpoch(12)}, true, 77, 7.5, std::nullopt},
        Row{{"array", QVariantList{qint64(1)}}, true, 77, 7.5, std::nullopt},
        Row{{"dictionary", QVariantMap{{QStringLiteral("a"), qint64(1)}}}, true, 77, 7.5, std::nullopt},
        Row{{"absent", QVariant()}, true, 77, 7.5, std::nullopt}),
    [](const ::testing::TestParamInfo<Row>& info) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores here, so "double 1.5" becomes
        // double_1_5. The cast is needed because isalnum is undefined for negative char values.
        for (char c : std::string(info.param.stored.label))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(UserDefaultsContainers, ReadOnlyAsTheirOwnKind)
{
    auto defaults = UserDefaults::inMemory();
    defaults->setString(QStringLiteral("text"), QStringLiteral("2026-01-01T00:00:00Z"));
    defaults->setStringArray(QStringLiteral("names"), {QStringLiteral("a"), QStringLiteral("b")});
    defaults->setArray(QStringLiteral("mixed"), {QStringLiteral("a"), qint64(2)});

    EXPECT_FALSE(defaults->date(QStringLiteral("text"))) << "a date-shaped string is not a date";
    EXPECT_FALSE(defaults->data(QStringLiteral("text")));
    EXPECT_FALSE(defaults->array(QStringLiteral("text")));
    EXPECT_FALSE(defaults->dictionary(QStringLiteral("names")));
    EXPECT_EQ(defaults->stringArray(QStringLiteral("names")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(defaults->stringArray(QStringLiteral("mixed"))) << "one non-string element makes it no string array";
    EXPECT_FALSE(defaults->string(QStringLiteral("names")));
}

TEST(UserDefaultsContainers, ObjectKeepsTheStoredKindAndNormalisesIntegers)
{
    auto defaults = UserDefaults::inMemory();
    // An int, a QStringList and a nested uint go in; qint64, QVariantList and qint64 must come
    // out, so code that looks at typeId() meets one integer kind, inside containers too.
    defaults->setObject(QStringLiteral("int"), QVariant(int(5)));
    defaults->setObject(QStringLiteral("list"), QVariant(QStringList{QStringLiteral("x")}));
    defaults->setObject(QStringLiteral("nested"), QVariantMap{{QStringLiteral("n"), QVariant(uint(3))}});
    EXPECT_EQ(defaults->object(QStringLiteral("int")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults->object(QStringLiteral("list")).typeId(), QMetaType::QVariantList);
    EXPECT_EQ(defaults->dictionary(QStringLiteral("nested"))->value(QStringLiteral("n")).typeId(), QMetaType::LongLong);

    // Kinds with no stored form are refused and leave the earlier value.
    defaults->setObject(QStringLiteral("int"), QVariant(QSize(1, 2)));
    // One element that cannot be stored refuses the whole list. The 5 from above must still be
    // there after both attempts.
    defaults->setObject(QStringLiteral("int"), QVariantList{QVariant(QSize(1, 2))});
    EXPECT_EQ(defaults->integer(QStringLiteral("int")), 5);
    // An invalid QDateTime has no stored form either, so the key is not even created.
    defaults->setDate(QStringLiteral("when"), QDateTime());
    EXPECT_FALSE(defaults->contains(QStringLiteral("when")));
}

} // namespace
