// Settings a widget folder declares itself: read on first use with their bounds, written at once,
// announced only on change, bound to configure controls by name.

#include "StoreFixture.h"

#include "settings/FormControls.h"
#include "settings/SettingDeclaration.h"

#include <QCheckBox>
#include <QWidget>

namespace tessarine::settings::testing {
namespace {

// In each declaration the first text is the name a bound control carries, the second is the
// preference key, and the value after them is the default. The current value lives in the store
// passed to get and set, not in these constants.
const DeclaredSetting<bool> shownFlag{"testShownFlag", "declaredTest.shown", true};
// The tests see the range applied in both directions: a stored 400 is read as 10, and setting 40
// writes 10 to the preferences.
const DeclaredSetting<qint64> boundedCount{"testBoundedCount", "declaredTest.count", 5, SettingRange{1, 10},
                                           SettingRange{1, 10}};
// Having no value is expressed by the key being absent, not by an empty text.
const DeclaredSetting<std::optional<QString>> chosenName{"testChosenName", "declaredTest.name", std::nullopt};
const DeclaredSetting<QStringList> hiddenNames{"testHiddenNames", "declaredTest.hidden", QStringList()};
// Three separate settings that SettingColorModel joins into one colour. Their defaults differ, so
// swapped components would show in the test.
const DeclaredSetting<double> red{"testRed", "declaredTest.red", 1.0};
const DeclaredSetting<double> green{"testGreen", "declaredTest.green", 0.5};
const DeclaredSetting<double> blue{"testBlue", "declaredTest.blue", 0.0};
// Reads an older key when the current one was never written.
const DeclaredSetting<qint64> migrated{
    "testMigrated",
    "declaredTest.migrated",
    7,
    std::nullopt,
    std::nullopt,
    [](const platform::UserDefaults& stored, const SettingDeclaration& declaration) -> QVariant {
        // The current key is tried first, so the older one stops counting once the current one
        // holds an integer.
        if (const auto current = storedInteger(stored.object(declaration.key)))
            return QVariant(*current);
        // The older value is converted, not just copied: a stored 4 is read as 8.
        if (const auto older = storedInteger(stored.object(QStringLiteral("declaredTest.older"))))
            return QVariant(*older * 2);
        // An invalid variant means that neither key gave a value, and the default of 7 applies.
        return {};
    }};

using DeclaredSettingTest = StoreTest;

TEST_F(DeclaredSettingTest, StoredValuesAreReadWithTheirBoundsAndKinds)
{
    struct Row {
        const char* name;
        QVariantMap stored;
        // A plain function pointer, so the readers below must not capture anything. They can still
        // use the declarations, which are at namespace scope.
        QVariant (*read)(const WidgetSettingsStore&);
        QVariant expected;
    };
    const auto count = [](const WidgetSettingsStore& s) { return QVariant(boundedCount.get(s)); };
    const auto flag = [](const WidgetSettingsStore& s) { return QVariant(shownFlag.get(s)); };
    // Maps an absent optional to a text of its own, so that a row can tell it from an empty name.
    const auto name = [](const WidgetSettingsStore& s) {
        const auto v = chosenName.get(s);
        return v ? QVariant(*v) : QVariant(QStringLiteral("<none>"));
    };
    const auto older = [](const WidgetSettingsStore& s) { return QVariant(migrated.get(s)); };
    // Kinds are not converted across types: the text "8" is not parsed and gives the default 5,
    // and the number 0 is not taken as false, so the flag keeps its default of true. Integers are
    // stored here as int but come back as qint64.
    const std::vector<Row> rows = {
        {"nothing stored: the default", {}, count, qint64(5)},
        {"stored within bounds", {{"declaredTest.count", 8}}, count, qint64(8)},
        {"stored above bounds", {{"declaredTest.count", 400}}, count, qint64(10)},
        {"stored of the wrong kind", {{"declaredTest.count", "8"}}, count, qint64(5)},
        {"a flag stored as a number is no flag", {{"declaredTest.shown", 0}}, flag, true},
        {"a flag", {{"declaredTest.shown", false}}, flag, false},
        {"an absent optional", {}, name, QStringLiteral("<none>")},
        {"a present optional", {{"declaredTest.name", "Ada"}}, name, QStringLiteral("Ada")},
        {"an older key", {{"declaredTest.older", 4}}, older, qint64(8)},
        {"the current key wins over the older",
         {{"declaredTest.older", 4}, {"declaredTest.migrated", 3}},
         older,
         qint64(3)},
        {"neither key", {}, older, qint64(7)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh preferences for each row, so no key carries over. The store of the previous row is
        // already destroyed when the preferences it was built on are replaced.
        defaults = platform::UserDefaults::inMemory();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            defaults->setObject(it.key(), it.value());
        auto store = makeStore();
        // Taken after the store is created, because creating it may write keys of its own. The
        // comparison then covers the read alone.
        const QVariantMap before = defaults->dictionaryRepresentation();
        EXPECT_EQ(row.read(*store), row.expected);
        EXPECT_TRUE(changedKeys(before).isEmpty()) << "reading writes nothing";
    }
}

TEST_F(DeclaredSettingTest, AssignmentsWriteAtOnceAndAnnounceOnlyChanges)
{
    auto store = makeStore();
    QSignalSpy changes(store.get(), &WidgetSettingsStore::settingChanged);
    int seen = 0;
    QObject context;
    boundedCount.onChange(*store, &context, [&] { ++seen; });

    // 40 lies outside the range of 1 to 10. This store goes on returning 40, while a store created
    // later on the same preferences would read 10.
    boundedCount.set(*store, 40);
    EXPECT_EQ(boundedCount.get(*store), 40) << "the store keeps what was set";
    EXPECT_EQ(defaults->object("declaredTest.count"), QVariant(qint64(10))) << "the preference is written clamped";
    // The new value is compared with the 40 the store kept, not with the 10 it wrote; otherwise
    // this call would count as a change.
    boundedCount.set(*store, 40);
    EXPECT_EQ(seen, 1) << "an unchanged value is not announced";
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().first().toString(), "declaredTest.count");

    // The key is removed without the store being told. Setting the same 40 has to bring it back,
    // which shows that the write is not skipped when the announcement is.
    defaults->remove("declaredTest.count");
    boundedCount.set(*store, 40);
    EXPECT_TRUE(defaults->contains("declaredTest.count")) << "an unchanged value is still written";

    // A name is set first so that there is a key for the next call to remove.
    chosenName.set(*store, QStringLiteral("Grace"));
    chosenName.set(*store, std::nullopt);
    EXPECT_FALSE(defaults->contains("declaredTest.name")) << "no value removes the key";

    hiddenNames.set(*store, {"a", "b"});
    // A second store has nothing in memory from the first, so the list it returns must come from
    // the preferences.
    auto reread = makeStore();
    EXPECT_EQ(hiddenNames.get(*reread), QStringList({"a", "b"}));

    // By key, for code that knows only the key; a key nobody declared is left alone.
    store->setValue(QStringLiteral("declaredTest.shown"), false);
    EXPECT_FALSE(shownFlag.get(*store));
    store->setValue(QStringLiteral("declaredTest.undeclared"), true);
    EXPECT_FALSE(defaults->contains("declaredTest.undeclared"));
    // An undeclared key gives an invalid variant, since there is no declaration to take a default
    // from.
    EXPECT_FALSE(store->value(QStringLiteral("declaredTest.undeclared")).isValid());
}

TEST_F(DeclaredSettingTest, BoundControlsCarryTheSettingsNameAndFollowIt)
{
    auto store = makeStore();
    // Declared after the store and therefore destroyed before it, so the controls on the page do
    // not outlive the store they are bound to.
    QWidget page;
    auto* toggle = makeToggle(QStringLiteral("Shown"), shownFlag.model(*store), "value", &page);
    EXPECT_EQ(toggle->objectName(), "testShownFlag");
    EXPECT_TRUE(toggle->isChecked());
    // The binding is tested both ways: a change in the store unchecks the toggle, and the click
    // that checks it again writes true to the store.
    shownFlag.set(*store, false);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(shownFlag.get(*store));

    SettingColorModel color(*store, red, green, blue, nullptr, nullptr);
    QSignalSpy colorChanges(&color, &SettingColorModel::colorChanged);
    EXPECT_EQ(color.color(), QColor::fromRgbF(1.0, 0.5, 0.0));
    color.setColor(QColor::fromRgbF(0.0, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(blue.get(*store), 1.0);
    // A lower bound only, because this one assignment changes all three components (1.0 to 0.0,
    // 0.5 to 0.0 and 0.0 to 1.0) and may be announced more than once.
    EXPECT_GE(colorChanges.size(), 1);
    // A default QColor is invalid but has zero components, so copying them without a validity
    // check would turn blue from 1.0 to 0.0.
    color.setColor(QColor());
    EXPECT_DOUBLE_EQ(blue.get(*store), 1.0) << "an invalid colour changes nothing";
}

} // namespace
} // namespace tessarine::settings::testing
