// Every setting of the store, one row each: default when absent, default for a value of the wrong
// kind, clamping of stored values, and the form written back.

#include "StoreFixture.h"

#include "support/SettingsFixtureTable.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QJsonDocument>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::settings::testing {
namespace {

// Kind-aware equality of in-memory values (QVariant's own == would compare an absent optional with
// an empty text as different kinds, which is what we want, but lists of bytes need their own type).
bool sameSettingValue(const SettingSpec& spec, const QVariant& a, const QVariant& b)
{
    switch (spec.kind) {
    case SettingKind::DataList:
        return a.value<QByteArrayList>() == b.value<QByteArrayList>();
    case SettingKind::OptionalText:
    case SettingKind::OptionalData:
        // Validity is compared first: two absent values are equal, an absent one and an empty text
        // are not, and the contents are looked at when both are present.
        return a.isValid() == b.isValid() && (!a.isValid() || a == b);
    default:
        return a == b;
    }
}

// A value inside every range of the setting and different from its default.
QVariant sampleValue(const SettingSpec& spec)
{
    switch (spec.kind) {
    case SettingKind::Bool:
        return QVariant(!spec.defaultValue.toBool());
    case SettingKind::Integer: {
        const qint64 def = spec.defaultValue.toLongLong();
        // Without a range a default of 5 gives 12. With one the lower bound is taken, or the
        // number after it when the default already sits there, which needs a range of at least two
        // numbers.
        if (!spec.loadRange)
            return QVariant(def + 7);
        const auto lower = static_cast<qint64>(spec.loadRange->lower);
        return QVariant(lower != def ? lower : lower + 1);
    }
    case SettingKind::Double:
        // This lies within both the width and the height of the fixture's screen, and its sign and
        // fraction would expose a store that drops either.
        if (spec.screenBound != ScreenBound::None)
            return QVariant(-100.5);
        // The middle of the range moved by a quarter: 1 to 3 would give 2.25. A quarter is exact
        // in binary, so it comes back from storage unchanged.
        if (spec.loadRange)
            return QVariant((spec.loadRange->lower + spec.loadRange->upper) / 2 + 0.25);
        return QVariant(spec.defaultValue.toDouble() + 0.25);
    case SettingKind::Text:
    case SettingKind::OptionalText:
        return QVariant(QStringLiteral("sample ✓ text"));
    case SettingKind::OptionalData:
        // The length is given because the zero byte would otherwise end the data early, and 0xfe
        // cannot occur in UTF-8, so a detour through text would damage it.
        return QVariant(QByteArray("\x00\x01\xfe", 3));
    case SettingKind::TextList:
        return QVariant(QStringList{QStringLiteral("😀"), QStringLiteral("🐙")});
    case SettingKind::DataList:
        // The variant has to carry a QByteArrayList itself, since the comparisons take it out
        // again by that type.
        return QVariant::fromValue(QByteArrayList{QByteArray("\xff\x00", 2), QByteArray("folder bookmark")});
    case SettingKind::Browser:
        return QVariant(QStringLiteral("chrome"));
    case SettingKind::BarPosition:
        return QVariant(QStringLiteral("bottom"));
    case SettingKind::StripAppearance:
        // Dock fits the default top position, so the reload leaves it alone; on a left strip it
        // would come back as minimal.
        return QVariant(QStringLiteral("dock"));
    }
    return {};
}

// A stored value of another kind, chosen so that a converting read would find a usable value in it.
QVariant wrongKindValue(const SettingSpec& spec)
{
    switch (spec.kind) {
    case SettingKind::Bool:
        return QVariant(QStringLiteral("true"));
    case SettingKind::Integer:
        return QVariant(QStringLiteral("7"));
    case SettingKind::Double:
        return QVariant(QStringLiteral("0.75"));
    case SettingKind::Text:
    case SettingKind::OptionalText:
        return QVariant(QByteArray("bytes"));
    case SettingKind::OptionalData:
        return QVariant(QStringLiteral("text"));
    case SettingKind::TextList:
    case SettingKind::DataList:
        // Lists are stored as JSON in a byte array, so the same JSON held as a text is of the
        // wrong kind and must not be parsed.
        return QVariant(QStringLiteral("[\"a\"]"));
    case SettingKind::Browser:
        // For the three named choices a text is the right kind, so the name itself is made wrong:
        // a capital letter here and for the style, an unknown word for the position.
        return QVariant(QStringLiteral("Chrome"));
    case SettingKind::BarPosition:
        return QVariant(QStringLiteral("middle"));
    case SettingKind::StripAppearance:
        return QVariant(QStringLiteral("Dock"));
    }
    return {};
}

// What the preferences must hold after the store wrote `value`: the kind and the decoded content.
void expectWritten(const SettingSpec& spec, const QVariant& stored, const QVariant& value)
{
    SCOPED_TRACE(spec.key.toStdString());
    // The type is asserted before the content because QVariant converts freely: a stored text "7"
    // would pass toLongLong(). A failed ASSERT leaves this helper alone, and the calling test goes
    // on to its next row.
    switch (spec.kind) {
    case SettingKind::Bool:
        ASSERT_EQ(stored.typeId(), QMetaType::Bool);
        EXPECT_EQ(stored.toBool(), value.toBool());
        return;
    case SettingKind::Integer:
        ASSERT_EQ(stored.typeId(), QMetaType::LongLong);
        EXPECT_EQ(stored.toLongLong(), value.toLongLong());
        return;
    case SettingKind::Double:
        ASSERT_EQ(stored.typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(stored.toDouble(), value.toDouble());
        return;
    case SettingKind::Text:
    case SettingKind::OptionalText:
    case SettingKind::Browser:
    case SettingKind::BarPosition:
    case SettingKind::StripAppearance:
        ASSERT_EQ(stored.typeId(), QMetaType::QString);
        EXPECT_EQ(stored.toString(), value.toString());
        return;
    case SettingKind::OptionalData:
        ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
        EXPECT_EQ(stored.toByteArray(), value.toByteArray());
        return;
    case SettingKind::TextList:
    case SettingKind::DataList: {
        ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
        const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
        ASSERT_TRUE(document.isArray());
        QStringList expected;
        if (spec.kind == SettingKind::TextList) {
            expected = value.toStringList();
        } else {
            // Bytes have no form of their own in JSON, so each item is stored as Base64 text: the
            // two bytes ff 00 become "/wA=".
            for (const QByteArray& bytes : value.value<QByteArrayList>())
                expected.append(QString::fromLatin1(bytes.toBase64()));
        }
        // Comparing whole lists also checks the order and the number of items.
        EXPECT_EQ(document.array().toVariantList(), QVariant(expected).toList());
        return;
    }
    }
}

// ---- The table against an independent account of it ----------------------------------------------

using namespace tessarine::testing::settingsfixture;

// The rows the shared store keeps; the others are declared by widget folders and checked where every
// folder is linked.
TEST(SettingTable, MatchesTheIndependentFixtureRowByRow)
{
    const std::vector<ExpectedRow> rows = readExpectedRows();
    QSet<QString> seen;
    for (const SettingSpec& spec : settingSpecs()) {
        SCOPED_TRACE(spec.key.toStdString());
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const ExpectedRow& r) { return r.key == spec.key; });
        if (row == rows.end()) {
            // A missing row is recorded and skipped rather than asserted, so the remaining
            // settings are still compared and the end iterator is not dereferenced.
            ADD_FAILURE() << "not in table.tsv";
            continue;
        }
        seen.insert(spec.key);
        EXPECT_EQ(kindName(spec.kind).toStdString(), row->kind.toStdString());
        EXPECT_TRUE(sameDefault(spec.kind, spec.defaultValue, row->defaultValue))
            << "default " << spec.defaultValue.toString().toStdString();
        EXPECT_EQ(rangeName(spec.loadRange, spec.screenBound, "-").toStdString(), row->loadRange.toStdString());
        EXPECT_EQ(rangeName(spec.writeRange, spec.screenBound, "as-is").toStdString(), row->writeRange.toStdString());
    }
    // A set counts a key once, so a setting missing from the fixture or a key used twice in the
    // table makes the number fall short. Fixture rows unknown to the store are not counted, as the
    // loop starts from the store's own table.
    EXPECT_EQ(seen.size(), kSettingCount) << "every setting of the shared store appears once in the fixture";
}

// One test per behaviour, each walking every row of the table: a failure names the key.
class SettingRowTest : public StoreTest {
protected:
    // A fresh set of preferences for the next row.
    void resetPreferences() { defaults = platform::UserDefaults::inMemory(); }
};

TEST_F(SettingRowTest, AbsentKeyGivesDefaultThroughItsProperty)
{
    for (const SettingSpec& spec : settingSpecs()) {
        SCOPED_TRACE(spec.key.toStdString());
        resetPreferences();
        auto store = makeStore();
        EXPECT_TRUE(sameSettingValue(spec, store->value(spec.id), spec.defaultValue));

        const QMetaObject* meta = store->metaObject();
        // An unknown name gives index -1 and with it an invalid property, so a misspelt name in
        // the table is caught by the next line.
        const QMetaProperty property = meta->property(meta->indexOfProperty(spec.property));
        ASSERT_TRUE(property.isValid()) << spec.property;
        EXPECT_TRUE(property.isWritable());
        // The signal's name has to follow the property's, because the assignment test builds the
        // signal it listens to from the same pattern.
        EXPECT_EQ(QByteArray(property.notifySignal().name()), QByteArray(spec.property) + "Changed");
        // An absent optional is itself an invalid variant, so for those two kinds an invalid read
        // is the expected default.
        EXPECT_TRUE(property.read(store.get()).isValid() || spec.kind == SettingKind::OptionalText
                    || spec.kind == SettingKind::OptionalData);
    }
}

TEST_F(SettingRowTest, ValueOfTheWrongKindGivesDefault)
{
    for (const SettingSpec& spec : settingSpecs()) {
        SCOPED_TRACE(spec.key.toStdString());
        resetPreferences();
        // The value has to be in place before makeStore(), since settings are loaded when the
        // store is created.
        defaults->setObject(spec.key, wrongKindValue(spec));
        auto store = makeStore();
        EXPECT_TRUE(sameSettingValue(spec, store->value(spec.id), spec.defaultValue))
            << spec.property << " loaded " << store->value(spec.id).toString().toStdString();
    }
}

TEST_F(SettingRowTest, AssignmentWritesItsEncodingAndLoadsBack)
{
    for (const SettingSpec& spec : settingSpecs()) {
        SCOPED_TRACE(spec.key.toStdString());
        resetPreferences();
        const QVariant value = sampleValue(spec);
        {
            // This store is gone before the second one is created, so the value compared at the
            // end can come from storage alone.
            auto store = makeStore();
            // The leading "2" is what Qt's SIGNAL() macro puts before a signature; adding it by
            // hand allows a signal whose name is known only at run time.
            QSignalSpy changed(store.get(), QByteArray("2") + spec.property + "Changed()");
            store->setValue(spec.id, value);
            // Exactly one signal is expected because the sample differs from the default; an equal
            // value would give none.
            EXPECT_EQ(changed.count(), 1);
            // Secret settings go to the secret store under the same key, and the preferences must
            // not receive a copy.
            if (spec.secret) {
                EXPECT_FALSE(defaults->contains(spec.key));
                EXPECT_EQ(secrets.read(spec.key), value.toString());
            } else {
                expectWritten(spec, defaults->object(spec.key), value);
            }
        }
        auto reloaded = makeStore();
        EXPECT_TRUE(sameSettingValue(spec, reloaded->value(spec.id), value)) << spec.property;
    }
}

// The numeric settings with a range, the offsets' ranges being the fixture's screen.
std::vector<SettingSpec> rangedSpecs()
{
    std::vector<SettingSpec> result;
    for (const SettingSpec& spec : settingSpecs()) {
        // The screen bound is tested as well, so that an offset without a fixed range of its own
        // is still included.
        if (spec.loadRange || spec.writeRange || spec.screenBound != ScreenBound::None)
            result.push_back(spec);
    }
    return result;
}

// A screen-bound setting may go as far as the screen's width or height in either direction,
// whatever range it has of its own; other settings get their own range back, which may be none.
std::optional<SettingRange> screenOrOwn(const SettingSpec& spec, std::optional<SettingRange> own)
{
    if (spec.screenBound == ScreenBound::Width)
        return SettingRange{-1512, 1512};
    if (spec.screenBound == ScreenBound::Height)
        return SettingRange{-982, 982};
    return own;
}

TEST_F(SettingRowTest, StoredValueOutsideItsRangeIsClampedOnLoadOnly)
{
    for (const SettingSpec& spec : rangedSpecs()) {
        SCOPED_TRACE(spec.key.toStdString());
        resetPreferences();
        const std::optional<SettingRange> range = screenOrOwn(spec, spec.loadRange);
        // The cases below need both bounds, so a setting with a write range but no load range
        // stops the test here.
        ASSERT_TRUE(range);

        struct Case {
            QVariant stored;
            double expected;
        };
        std::vector<Case> cases;
        if (spec.kind == SettingKind::Integer) {
            // The smallest qint64 has 32 zero bits at its low end: narrowed to 32 bits before
            // clamping it would turn into 0, which may well lie inside the range.
            cases = {{QVariant(qint64(range->lower) - 1), range->lower},
                     {QVariant(qint64(range->upper) + 1), range->upper},
                     {QVariant(std::numeric_limits<qint64>::min()), range->lower}};
        } else {
            // NaN needs its own handling in the store, since both comparisons of a plain clamp are
            // false for it and would let it through.
            cases = {{QVariant(range->lower - 0.5), range->lower},
                     {QVariant(range->upper + 0.5), range->upper},
                     {QVariant(std::nan("")), range->lower},
                     // An integer is a number for a double setting.
                     {QVariant(qint64(range->upper) + 100), range->upper}};
        }
        for (const Case& c : cases) {
            defaults->setObject(spec.key, c.stored);
            // A new store for each case, because the stored value is read at creation.
            auto store = makeStore();
            EXPECT_DOUBLE_EQ(store->value(spec.id).toDouble(), c.expected)
                << "from " << c.stored.toString().toStdString();
            // Reading does not rewrite the stored value.
            EXPECT_EQ(defaults->object(spec.key).typeId(), c.stored.typeId());
        }
    }
}

TEST_F(SettingRowTest, WriteRangeBoundsTheWrittenValue)
{
    for (const SettingSpec& spec : rangedSpecs()) {
        SCOPED_TRACE(spec.key.toStdString());
        resetPreferences();
        auto store = makeStore();
        // Settings with a load range but none for writing write the assigned value as is.
        const std::optional<SettingRange> range = screenOrOwn(spec, spec.writeRange);
        // Without a write range the load range still supplies the two numbers, so that the values
        // assigned below are sure to lie outside it.
        const double upper = range ? range->upper : spec.loadRange->upper;
        const double lower = range ? range->lower : spec.loadRange->lower;

        for (const double assigned : {upper + 30, lower - 30}) {
            store->setValue(spec.id,
                            spec.kind == SettingKind::Integer ? QVariant(qint64(assigned)) : QVariant(assigned));
            // With a range of 0 to 20 the assigned 50 is written as 20 and -30 as 0; without a
            // write range both are written unchanged.
            const double written = range ? std::clamp(assigned, lower, upper) : assigned;
            EXPECT_DOUBLE_EQ(defaults->object(spec.key).toDouble(), written) << spec.property;
            // Widget counts keep the assigned value until the next start; the strip's lengths take the
            // clamped one at once.
            const double held = spec.kind == SettingKind::Double ? written : assigned;
            EXPECT_DOUBLE_EQ(store->value(spec.id).toDouble(), held) << spec.property;
        }
    }
}

TEST(SettingTable, HasEverySettingOnceInDeclarationOrder)
{
    const auto& specs = settingSpecs();
    QSet<QString> keys;
    QSet<QByteArray> properties;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // The table's order has to match the index of each id, so a row put in the wrong place
        // fails here under its property's name.
        EXPECT_EQ(indexOf(specs[i].id), i) << specs[i].property;
        keys.insert(specs[i].key);
        properties.insert(specs[i].property);
    }
    // Sets drop duplicates, so two rows sharing a key or a property leave the count one short.
    EXPECT_EQ(keys.size(), kSettingCount);
    EXPECT_EQ(properties.size(), kSettingCount);
    const auto secretCount = std::count_if(specs.begin(), specs.end(), [](const SettingSpec& s) { return s.secret; });
    // This number is fixed by hand: a setting that becomes secret, or stops being so, moves
    // between the two storages and has to be acknowledged here.
    EXPECT_EQ(secretCount, 4);
}

} // namespace
} // namespace tessarine::settings::testing
