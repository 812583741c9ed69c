// Widget settings with behaviour of their own: legacy keys read at start, clamped count reads, JSON
// lists and the Slack token.

#include "StoreFixture.h"

#include <QJsonDocument>

namespace tessarine::settings::testing {
namespace {

using WidgetStoreTest = StoreTest;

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
         {{"video.autohide", "true"}, {"video.hideWhenNothingPlaying", true}}, Setting::videoAutohide, false},
        {"current autohide key", {{"video.autohide", true}, {"video.hideWhenNothingPlaying", false}},
         Setting::videoAutohide, true},
        {"category count wins", {{"clipboard.quickCopyCount", 8}, {"clipboard.count.links", 3}},
         Setting::clipboardCountLinks, qint64(3)},
        {"old quick-copy count, unclamped", {{"clipboard.quickCopyCount", 80}}, Setting::clipboardCountImages,
         qint64(80)},
        {"old quick-copy count of the wrong kind", {{"clipboard.quickCopyCount", "8"}}, Setting::clipboardCountTexts,
         qint64(5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults = platform::UserDefaults::inMemory();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            defaults->setObject(it.key(), it.value());
        const QVariantMap before = defaults->dictionaryRepresentation();
        auto store = makeStore();
        EXPECT_EQ(store->value(row.setting), row.expected);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(defaults->object(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(WidgetStoreTest, ClipboardCountLooksUpExactCategoryKeys)
{
    defaults->setInteger("clipboard.quickCopyCount", 8);
    defaults->setInteger("clipboard.count.links", 3);
    auto store = makeStore();
    EXPECT_EQ(store->clipboardCount("links"), 3);
    EXPECT_EQ(store->clipboardCount("images"), 8);
    EXPECT_EQ(store->clipboardCount("Links"), 5);
    EXPECT_EQ(store->clipboardCount(""), 5);
}

TEST_F(WidgetStoreTest, BrowsersLoadChromeOnlyFromItsExactRawValue)
{
    defaults->setString("websearch.browser", "chrome");
    defaults->setString("maps.browser", "Chrome");
    auto store = makeStore();
    EXPECT_EQ(store->webSearchBrowser(), WebSearchBrowser::chrome);
    EXPECT_EQ(store->mapsBrowser(), WebSearchBrowser::safari);
}

TEST_F(WidgetStoreTest, EffectiveCountsClampWhatThePropertiesKeep)
{
    defaults->setInteger("drives.itemCount", 3);
    defaults->setInteger("emoji.galleryRecentCount", 99);
    auto store = makeStore();

    EXPECT_EQ(store->drivesItemCount(), 5);
    EXPECT_EQ(store->emojiGalleryRecentCount(), 50);

    store->setDrivesItemCount(80);
    EXPECT_EQ(defaults->integer("drives.itemCount"), 80);
    EXPECT_EQ(store->effectiveDrivesItemCount(), 50);
    store->setEmojiWidgetCount(13);
    EXPECT_EQ(store->effectiveEmojiWidgetCount(), 12);

    auto next = makeStore();
    EXPECT_EQ(next->drivesItemCount(), 50);
}

TEST_F(WidgetStoreTest, UnreadableListLoadsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
    const QByteArray notStrings = R"(["😀", 2])";
    struct Row {
        const char* name;
        QVariant stored;
    };
    for (const Row& row : {Row{"a string instead of data", QStringLiteral("[\"😀\"]")},
                           Row{"data that is not an array of strings", notStrings},
                           Row{"data that is not JSON", QByteArray("\x01\x02", 2)}}) {
        SCOPED_TRACE(row.name);
        defaults = platform::UserDefaults::inMemory();
        defaults->setObject("emoji.hiddenFromWidget", row.stored);
        auto store = makeStore();
        EXPECT_TRUE(store->emojiHiddenFromWidget().isEmpty());
        // Loading leaves the unreadable value alone.
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget"), row.stored);
        EXPECT_FALSE(defaults->contains("emoji.hiddenFromWidget.unreadable"));

        store->setEmojiHiddenFromWidget({QStringLiteral("🙂"), QStringLiteral("👍")});
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget.unreadable"), row.stored);
        const QJsonDocument written = QJsonDocument::fromJson(*defaults->data("emoji.hiddenFromWidget"));
        EXPECT_EQ(written.toVariant(), QVariant(QVariantList{"🙂", "👍"}));

        // Once kept aside, later writes do not overwrite the copy.
        store->setEmojiHiddenFromWidget({});
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget.unreadable"), row.stored);
    }
}

TEST_F(WidgetStoreTest, ANewSlackTokenForgetsTheTeamAndConversation)
{
    auto store = makeStore();
    store->setSlackUserToken(QStringLiteral("xoxp-1"));
    store->setSlackTeamId(QStringLiteral("T1"));
    store->setSlackSelectedChannelId(QStringLiteral("C1"));

    store->setSlackUserToken(QStringLiteral("xoxp-1"));
    EXPECT_EQ(store->slackTeamId(), QStringLiteral("T1"));
    EXPECT_TRUE(defaults->contains("slack.selectedChannelId"));

    QSignalSpy teamChanged(store.get(), &WidgetSettingsStore::slackTeamIdChanged);
    store->setSlackUserToken(QStringLiteral("xoxp-2"));
    EXPECT_EQ(secrets.read("slack.userToken"), QStringLiteral("xoxp-2"));
    EXPECT_FALSE(store->slackTeamId());
    EXPECT_FALSE(store->slackSelectedChannelId());
    EXPECT_FALSE(defaults->contains("slack.teamId"));
    EXPECT_FALSE(defaults->contains("slack.selectedChannelId"));
    EXPECT_EQ(teamChanged.count(), 1);
}

TEST_F(WidgetStoreTest, OptionalTextRemovesItsKeyOnNoneAndRewritesQuietly)
{
    auto store = makeStore();
    store->setEmojiPreferredSkinTone(QStringLiteral("medium"));
    QSignalSpy changed(store.get(), &WidgetSettingsStore::emojiPreferredSkinToneChanged);

    defaults->remove("emoji.preferredSkinTone");
    store->setEmojiPreferredSkinTone(QStringLiteral("medium"));
    EXPECT_EQ(defaults->string("emoji.preferredSkinTone"), QStringLiteral("medium"));
    EXPECT_EQ(changed.count(), 0);

    store->setEmojiPreferredSkinTone(std::nullopt);
    EXPECT_FALSE(defaults->contains("emoji.preferredSkinTone"));
    EXPECT_EQ(changed.count(), 1);

    // An empty text is a value, not none.
    store->setEmojiPreferredSkinTone(QString());
    EXPECT_EQ(defaults->string("emoji.preferredSkinTone"), QString());
}

TEST_F(WidgetStoreTest, WidgetSettersPostNoNotification)
{
    auto store = makeStore();
    posted.clear();
    for (const SettingSpec& spec : settingSpecs()) {
        if (spec.key.startsWith(QStringLiteral("tessarine.")) || spec.id == Setting::useFocusGroups)
            continue;
        store->setValue(spec.id, store->value(spec.id));
    }
    EXPECT_TRUE(posted.isEmpty()) << posted.join(", ").toStdString();
}

} // namespace
} // namespace tessarine::settings::testing
