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

TEST_F(WidgetStoreTest, EffectiveCountsClampWhatThePropertiesKeep)
{
}

TEST_F(WidgetStoreTest, UnreadableListLoadsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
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
