// The widget settings the shared store still keeps: a legacy key read at start, and no notice posted
// for any of them.

#include "StoreFixture.h"

namespace tessarine::settings::testing {
namespace {

using WidgetStoreTest = StoreTest;

// The older key is consulted when the current one is absent. A current key of the wrong kind still
// counts as present, so the text "true" gives the default false even though the older flag says
// true.
TEST_F(WidgetStoreTest, LegacyKeysAreHonouredAndLeftInPlace)
{
    struct Row {
        const char* name;
        QVariantMap stored;
        Setting setting;
        QVariant expected;
    };
    const std::vector<Row> rows = {
        {"old autohide flag", {{"video.hideWhenNothingPlaying", true}}, Setting::videoAutohide, true},
        {"current autohide key of the wrong kind still wins",
         {{"video.autohide", "true"}, {"video.hideWhenNothingPlaying", true}},
         Setting::videoAutohide,
         false},
        {"current autohide key",
         {{"video.autohide", true}, {"video.hideWhenNothingPlaying", false}},
         Setting::videoAutohide,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults = platform::UserDefaults::inMemory();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            defaults->setObject(it.key(), it.value());
        // Comparing against this snapshot covers the row's own keys, so the strip flags that
        // creating the store adds do not disturb the check.
        const QVariantMap before = defaults->dictionaryRepresentation();
        auto store = makeStore();
        EXPECT_EQ(store->value(row.setting), row.expected);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(defaults->object(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(WidgetStoreTest, WidgetSettersPostNoNotification)
{
    auto store = makeStore();
    posted.clear();
    for (const SettingSpec& spec : settingSpecs()) {
        // The strip's keys are skipped because many of them do post; useFocusGroups is checked
        // with them in the strip tests.
        if (spec.key.startsWith(QStringLiteral("tessarine.")) || spec.id == Setting::useFocusGroups)
            continue;
        // Assigning the held value is enough to test this, because strip setters post even for an
        // equal value.
        store->setValue(spec.id, store->value(spec.id));
    }
    EXPECT_TRUE(posted.isEmpty()) << posted.join(", ").toStdString();
}

} // namespace
} // namespace tessarine::settings::testing
