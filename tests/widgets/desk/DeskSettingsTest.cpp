// The desk widgets' settings with behaviour of their own: the clipboard's per-category counts and the
// older single count they fall back to, the search browsers, the emoji counts and lists.

#include "widgets/desk/ClipboardSettings.h"
#include "widgets/desk/EmojiSettings.h"
#include "widgets/desk/SearchSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::widgets::desk::testing {
namespace {

using settings::WebSearchBrowser;

// Checks how the clipboard, search and emoji settings turn stored values into typed ones, and what
// setting them leaves in storage. Most tests seed an in-memory defaults object with raw values,
// build a settings store over it through the fixture, then read or write through the declared
// settings and look at the raw keys again. Seeding before the store is built lets the store meet
// the values as it would meet existing ones. The table-driven tests swap in fresh defaults for
// each row, so a store must be rebuilt after each swap.
class DeskSettingsTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;

    // Dereferences whatever defaults object the fixture holds at the time of the call, so a test
    // that replaces the defaults has to do so before calling this.
    std::unique_ptr<settings::WidgetSettingsStore> makeStore()
    {
        return std::make_unique<settings::WidgetSettingsStore>(*defaults, center, secrets);
    }
};

TEST_F(DeskSettingsTest, ClipboardCountsFallBackToTheOldSingleCountAndLeaveItInPlace)
{
    struct Row {
        const char* name;
        QVariantMap stored;
        const settings::DeclaredSetting<qint64>* setting;
        qint64 expected;
    };
    // Each row is one step of the fallback: a usable category count, then the old shared count,
    // then 5. In the first row links has its own 3, so the 8 is ignored. In the fourth, the string
    // "3" is not accepted as a number, so code takes the old 7. In the third, the old count is
    // itself a string and the result drops to 5.
    const std::vector<Row> rows = {
        {"category count wins",
         {{"clipboard.quickCopyCount", 8}, {"clipboard.count.links", 3}},
         &clipboardSettings::countLinks,
         3},
        {"old quick-copy count, unclamped", {{"clipboard.quickCopyCount", 80}}, &clipboardSettings::countImages, 80},
        {"old quick-copy count of the wrong kind",
         {{"clipboard.quickCopyCount", "8"}},
         &clipboardSettings::countTexts,
         5},
        {"category count of the wrong kind takes the old count",
         {{"clipboard.quickCopyCount", 7}, {"clipboard.count.code", "3"}},
         &clipboardSettings::countCode,
         7},
        {"nothing stored", {}, &clipboardSettings::countTables, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh defaults keep one row's keys from feeding the next row's fallback. The store of
        // the previous pass is already destroyed here, since it is local to the loop body.
        defaults = platform::UserDefaults::inMemory();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            defaults->setObject(it.key(), it.value());
        // Two snapshots serve two checks: this one, taken before the store exists, shows that
        // building it keeps the seeded keys, while the one taken after it isolates what the reads
        // do.
        const QVariantMap stored = defaults->dictionaryRepresentation();
        auto store = makeStore();
        const QVariantMap before = defaults->dictionaryRepresentation();
        EXPECT_EQ(row.setting->get(*store), row.expected);
        EXPECT_EQ(store->value(row.setting->key()), QVariant(row.expected)) << "the same value by key";
        EXPECT_EQ(defaults->dictionaryRepresentation(), before) << "reading writes nothing";
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            EXPECT_EQ(defaults->object(it.key()), it.value()) << "older keys stay: " << it.key().toStdString();
    }
}

TEST_F(DeskSettingsTest, ClipboardCountLooksUpExactCategoryNames)
{
    defaults->setInteger("clipboard.quickCopyCount", 8);
    defaults->setInteger("clipboard.count.links", 3);
    auto store = makeStore();
    EXPECT_EQ(clipboardSettings::countFor(*store, "links"), 3);
    EXPECT_EQ(clipboardSettings::countFor(*store, "images"), 8);
    // A name that matches no category exactly gets 5, not the old count of 8, so the fallback to
    // the shared key applies to known categories only.
    EXPECT_EQ(clipboardSettings::countFor(*store, "Links"), 5);
    EXPECT_EQ(clipboardSettings::countFor(*store, ""), 5);

    // A written count is kept under its own key and announced once.
    QSignalSpy changed(store.get(), &settings::WidgetSettingsStore::settingChanged);
    // Zero is a real count: once written, texts reads 0 and no longer falls back to the stored 8.
    // The second, identical call must not signal again.
    clipboardSettings::countTexts.set(*store, 0);
    clipboardSettings::countTexts.set(*store, 0);
    EXPECT_EQ(defaults->integer("clipboard.count.texts"), 0);
    EXPECT_EQ(clipboardSettings::countFor(*store, "texts"), 0);
    // Fatal on mismatch, because the next line indexes the first recorded signal.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("clipboard.count.texts"));
}

TEST_F(DeskSettingsTest, BrowsersLoadChromeOnlyFromItsExactRawValue)
{
    defaults->setString("websearch.browser", "chrome");
    // Differs from the accepted raw value only in its capital letter, which is enough to make the
    // read give safari.
    defaults->setString("maps.browser", "Chrome");
    auto store = makeStore();
    EXPECT_EQ(searchSettings::webSearchBrowser.get(*store), WebSearchBrowser::chrome);
    EXPECT_EQ(searchSettings::mapsBrowser.get(*store), WebSearchBrowser::safari);
    EXPECT_EQ(defaults->string("maps.browser"), QStringLiteral("Chrome")) << "the odd value stays as it was";

    searchSettings::mapsBrowser.set(*store, WebSearchBrowser::chrome);
    EXPECT_EQ(defaults->string("maps.browser"), QStringLiteral("chrome"));
}

TEST_F(DeskSettingsTest, EmojiCountsAreClampedWhenReadAndWritten)
{
    defaults->setInteger("emoji.galleryRecentCount", 99);
    auto store = makeStore();
    EXPECT_EQ(emojiSettings::galleryRecentCount.get(*store), 50);
    EXPECT_EQ(emojiSettings::effectiveGalleryRecentCount(*store), 50);

    // One above the limit: 13 is cut to 12 before it is stored, so the raw key holds the clamped
    // number too.
    emojiSettings::widgetCount.set(*store, 13);
    EXPECT_EQ(defaults->integer("emoji.widgetCount"), 12);
    EXPECT_EQ(emojiSettings::effectiveWidgetCount(*store), 12);
}

TEST_F(DeskSettingsTest, UnreadableHiddenListLoadsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
    // Valid JSON with one number among the strings; that single element makes the whole list load
    // as empty, and the emoji before it is not salvaged.
    const QByteArray notStrings = R"(["😀", 2])";
    struct Row {
        const char* name;
        QVariant stored;
    };
    // The first row's text would parse as a proper list, but it is stored as a string where data
    // is expected, so the type alone rules it out.
    for (const Row& row : {Row{"a string instead of data", QStringLiteral("[\"😀\"]")},
                           Row{"data that is not an array of strings", notStrings},
                           Row{"data that is not JSON", QByteArray("\x01\x02", 2)}}) {
        SCOPED_TRACE(row.name);
        defaults = platform::UserDefaults::inMemory();
        defaults->setObject("emoji.hiddenFromWidget", row.stored);
        auto store = makeStore();
        EXPECT_TRUE(emojiSettings::hiddenFromWidget.get(*store).isEmpty());
        // Loading leaves the unreadable value alone.
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget"), row.stored);
        EXPECT_FALSE(defaults->contains("emoji.hiddenFromWidget.unreadable"));

        // The first write is what triggers the copy: the old value goes to the .unreadable key
        // unchanged, and the main key then takes the new list.
        emojiSettings::hiddenFromWidget.set(*store, {QStringLiteral("🙂"), QStringLiteral("👍")});
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget.unreadable"), row.stored);
        // Parsed before comparing, so the check depends on the list and its order and not on how
        // the JSON is spaced.
        const QJsonDocument written = QJsonDocument::fromJson(*defaults->data("emoji.hiddenFromWidget"));
        EXPECT_EQ(written.toVariant(), QVariant(QVariantList{"🙂", "👍"}));

        // Once kept aside, later writes do not overwrite the copy.
        emojiSettings::hiddenFromWidget.set(*store, {});
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget.unreadable"), row.stored);
    }
}

TEST_F(DeskSettingsTest, AnEmptySkinToneIsAValueAndNoneRemovesTheKey)
{
    auto store = makeStore();
    // The setting holds an optional string, so an empty string is a present value and must read
    // back as one, distinct from nullopt.
    emojiSettings::preferredSkinTone.set(*store, QString());
    EXPECT_EQ(defaults->string("emoji.preferredSkinTone"), QString());
    EXPECT_EQ(emojiSettings::preferredSkinTone.get(*store), std::optional<QString>(QString()));

    emojiSettings::preferredSkinTone.set(*store, std::nullopt);
    EXPECT_FALSE(defaults->contains("emoji.preferredSkinTone"));
}

} // namespace
} // namespace tessarine::widgets::desk::testing
