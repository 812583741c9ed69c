// Every setting of the store, one row each: default when absent, default for a value of the wrong
// kind, clamping of stored values, and the form written back.

#include "StoreFixture.h"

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
    case SettingKind::DataList: return a.value<QByteArrayList>() == b.value<QByteArrayList>();
    case SettingKind::OptionalText:
    case SettingKind::OptionalData: return a.isValid() == b.isValid() && (!a.isValid() || a == b);
    default: return a == b;
    }
}

// A value inside every range of the setting and different from its default.
QVariant sampleValue(const SettingSpec& spec)
{
    switch (spec.kind) {
    case SettingKind::Bool: return QVariant(!spec.defaultValue.toBool());
    case SettingKind::Integer: {
        const qint64 def = spec.defaultValue.toLongLong();
        if (!spec.loadRange)
            return QVariant(def + 7);
        const auto lower = static_cast<qint64>(spec.loadRange->lower);
        return QVariant(lower != def ? lower : lower + 1);
    }
    case SettingKind::Double:
        if (spec.screenBound != ScreenBound::None)
            return QVariant(-100.5);
        if (spec.loadRange)
            return QVariant((spec.loadRange->lower + spec.loadRange->upper) / 2 + 0.25);
        return QVariant(spec.defaultValue.toDouble() + 0.25);
    case SettingKind::Text:
    case SettingKind::OptionalText: return QVariant(QStringLiteral("sample ✓ text"));
    case SettingKind::OptionalData: return QVariant(QByteArray("\x00\x01\xfe", 3));
    case SettingKind::TextList: return QVariant(QStringList{QStringLiteral("😀"), QStringLiteral("🐙")});
    case SettingKind::DataList:
        return QVariant::fromValue(QByteArrayList{QByteArray("\xff\x00", 2), QByteArray("folder bookmark")});
    case SettingKind::Browser: return QVariant(QStringLiteral("chrome"));
    case SettingKind::BarPosition: return QVariant(QStringLiteral("bottom"));
    case SettingKind::StripAppearance: return QVariant(QStringLiteral("dock"));
    }
    return {};
}

// A stored value of another kind, chosen so that a converting read would find a usable value in it.
QVariant wrongKindValue(const SettingSpec& spec)
{
    switch (spec.kind) {
    case SettingKind::Bool: return QVariant(QStringLiteral("true"));
    case SettingKind::Integer: return QVariant(QStringLiteral("7"));
    case SettingKind::Double: return QVariant(QStringLiteral("0.75"));
    case SettingKind::Text:
    case SettingKind::OptionalText: return QVariant(QByteArray("bytes"));
    case SettingKind::OptionalData: return QVariant(QStringLiteral("text"));
    case SettingKind::TextList:
    case SettingKind::DataList: return QVariant(QStringLiteral("[\"a\"]"));
    case SettingKind::Browser: return QVariant(QStringLiteral("Chrome"));
    case SettingKind::BarPosition: return QVariant(QStringLiteral("middle"));
    case SettingKind::StripAppearance: return QVariant(QStringLiteral("Dock"));
    }
    return {};
}

// What the preferences must hold after the store wrote `value`: the kind and the decoded content.
void expectWritten(const SettingSpec& spec, const QVariant& stored, const QVariant& value)
{
    SCOPED_TRACE(spec.key.toStdString());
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
            for (const QByteArray& bytes : value.value<QByteArrayList>())
                expected.append(QString::fromLatin1(bytes.toBase64()));
        }
        EXPECT_EQ(document.array().toVariantList(), QVariant(expected).toList());
        return;
    }
    }
}

// ---- The table against an independent account of it ----------------------------------------------

struct ExpectedRow {
    int line = 0;
    QString key, kind, defaultValue, loadRange, writeRange;
};

std::vector<ExpectedRow> readExpectedRows()
{
    QFile file(QStringLiteral(TESSARINE_TEST_DATA_DIR "/settings/table.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return {};
    }
    std::vector<ExpectedRow> rows;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = text.split(QLatin1Char('\t'));
        if (cells.size() != 5) {
            ADD_FAILURE() << "table.tsv line " << line << " has " << cells.size() << " cells";
            continue;
        }
        rows.push_back({line, cells[0], cells[1], cells[2], cells[3], cells[4]});
    }
    return rows;
}

QString kindName(SettingKind kind)
{
    switch (kind) {
    case SettingKind::Bool: return QStringLiteral("boolean");
    case SettingKind::Integer: return QStringLiteral("integer");
    case SettingKind::Double: return QStringLiteral("double");
    case SettingKind::Text: return QStringLiteral("text");
    case SettingKind::OptionalText: return QStringLiteral("optional-text");
    case SettingKind::OptionalData: return QStringLiteral("optional-data");
    case SettingKind::TextList: return QStringLiteral("text-list");
    case SettingKind::DataList: return QStringLiteral("data-list");
    case SettingKind::Browser: return QStringLiteral("browser");
    case SettingKind::BarPosition: return QStringLiteral("bar-position");
    case SettingKind::StripAppearance: return QStringLiteral("strip-appearance");
    }
    return {};
}

// The range of a setting in the fixture's notation.
QString rangeName(const std::optional<SettingRange>& range, ScreenBound bound, const char* none)
{
    if (bound == ScreenBound::Width)
        return QStringLiteral("screen-width");
    if (bound == ScreenBound::Height)
        return QStringLiteral("screen-height");
    if (!range)
        return QString::fromLatin1(none);
    return QStringLiteral("%1..%2").arg(range->lower).arg(range->upper);
}

// The default in the fixture's notation: numbers compare by value and type, texts are quoted.
bool sameDefault(const SettingSpec& spec, const QString& expected)
{
    const QVariant& value = spec.defaultValue;
    switch (spec.kind) {
    case SettingKind::Bool: return expected == QLatin1String(value.toBool() ? "true" : "false");
    case SettingKind::Integer: return expected.toLongLong() == value.toLongLong() && value.typeId() == QMetaType::LongLong;
    case SettingKind::Double: return expected.toDouble() == value.toDouble() && value.typeId() == QMetaType::Double;
    case SettingKind::OptionalText:
    case SettingKind::OptionalData: return expected == QLatin1String("nil") && !value.isValid();
    case SettingKind::TextList: return expected == QLatin1String("[]") && value.toStringList().isEmpty();
    case SettingKind::DataList: return expected == QLatin1String("[]") && value.value<QByteArrayList>().isEmpty();
    case SettingKind::Text: return expected == QStringLiteral("\"%1\"").arg(value.toString());
    case SettingKind::Browser:
    case SettingKind::BarPosition:
    case SettingKind::StripAppearance: return expected == QLatin1String("-") || value.toString() == expected;
    }
    return false;
}

TEST(SettingTable, MatchesTheIndependentFixtureRowByRow)
{
    const std::vector<ExpectedRow> rows = readExpectedRows();
    EXPECT_EQ(rows.size(), kSettingCount);
    QSet<QString> seen;
    for (const ExpectedRow& row : rows) {
        SCOPED_TRACE(QStringLiteral("table.tsv line %1: %2").arg(row.line).arg(row.key).toStdString());
        const auto& specs = settingSpecs();
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const SettingSpec& s) { return s.key == row.key; });
        if (spec == specs.end()) {
            ADD_FAILURE() << "no setting has this key";
            continue;
        }
        seen.insert(row.key);
        EXPECT_EQ(kindName(spec->kind).toStdString(), row.kind.toStdString());
        EXPECT_TRUE(sameDefault(*spec, row.defaultValue)) << "default " << spec->defaultValue.toString().toStdString();
        EXPECT_EQ(rangeName(spec->loadRange, spec->screenBound, "-").toStdString(), row.loadRange.toStdString());
        EXPECT_EQ(rangeName(spec->writeRange, spec->screenBound, "as-is").toStdString(), row.writeRange.toStdString());
    }
    EXPECT_EQ(seen.size(), kSettingCount) << "every setting of the code appears once in the fixture";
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
        const QMetaProperty property = meta->property(meta->indexOfProperty(spec.property));
        ASSERT_TRUE(property.isValid()) << spec.property;
        EXPECT_TRUE(property.isWritable());
        EXPECT_EQ(QByteArray(property.notifySignal().name()), QByteArray(spec.property) + "Changed");
        EXPECT_TRUE(property.read(store.get()).isValid() || spec.kind == SettingKind::OptionalText
                    || spec.kind == SettingKind::OptionalData);
    }
}

TEST_F(SettingRowTest, ValueOfTheWrongKindGivesDefault)
{
    for (const SettingSpec& spec : settingSpecs()) {
        SCOPED_TRACE(spec.key.toStdString());
        resetPreferences();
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
            auto store = makeStore();
            QSignalSpy changed(store.get(), QByteArray("2") + spec.property + "Changed()");
            store->setValue(spec.id, value);
            EXPECT_EQ(changed.count(), 1);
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
        if (spec.loadRange || spec.writeRange || spec.screenBound != ScreenBound::None)
            result.push_back(spec);
    }
    return result;
}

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
        ASSERT_TRUE(range);

        struct Case {
            QVariant stored;
            double expected;
        };
        std::vector<Case> cases;
        if (spec.kind == SettingKind::Integer) {
            cases = {{QVariant(qint64(range->lower) - 1), range->lower},
                     {QVariant(qint64(range->upper) + 1), range->upper},
                     {QVariant(std::numeric_limits<qint64>::min()), range->lower}};
        } else {
            cases = {{QVariant(range->lower - 0.5), range->lower},
                     {QVariant(range->upper + 0.5), range->upper},
                     {QVariant(std::nan("")), range->lower},
                     // An integer is a number for a double setting.
                     {QVariant(qint64(range->upper) + 100), range->upper}};
        }
        for (const Case& c : cases) {
            defaults->setObject(spec.key, c.stored);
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
        const double upper = range ? range->upper : spec.loadRange->upper;
        const double lower = range ? range->lower : spec.loadRange->lower;

        for (const double assigned : {upper + 30, lower - 30}) {
            store->setValue(spec.id,
                            spec.kind == SettingKind::Integer ? QVariant(qint64(assigned)) : QVariant(assigned));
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
        EXPECT_EQ(indexOf(specs[i].id), i) << specs[i].property;
        keys.insert(specs[i].key);
        properties.insert(specs[i].property);
    }
    EXPECT_EQ(keys.size(), 148);
    EXPECT_EQ(properties.size(), 148);
    const auto secretCount = std::count_if(specs.begin(), specs.end(), [](const SettingSpec& s) { return s.secret; });
    EXPECT_EQ(secretCount, 4);
}

} // namespace
} // namespace tessarine::settings::testing
