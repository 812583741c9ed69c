// The Slack page of the configure window offscreen, over an isolated settings store.
#include "SlackTestSupport.h"
#include "support/WaitUntil.h"

#include "widgets/team/SlackSettings.h"
#include "widgets/team/SlackSettingsPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessarine::widgets::team::testing {
namespace {

class SlackSettingsPageTest : public SlackManagerTest {
protected:
    SlackSettingsPageTest()
        : page(
            store, [this] { manager.refresh(); }, QStringLiteral("api.slack.com"))
    {
        page.show();
    }

    bool shown(const QString& name) const
    {
        const auto* widget = page.findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(&page);
    }

    SlackSettingsPage page;
};

TEST_F(SlackSettingsPageTest, TheHelpAndTheFieldReadAsWrittenAndTypingStoresTheTokenAsPasted)
{
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("slackHelp"))->text(),
              QStringLiteral(
                  "Create a Slack app at api.slack.com/apps, add OAuth scopes: channels:read, groups:read, im:read, "
                  "mpim:read, chat:write, users:read, users:write. Install the app to your workspace, then copy the "
                  "User OAuth Token (xoxp-) from OAuth & Permissions and paste it below."));
    auto* field = page.findChild<QLineEdit*>(QStringLiteral("slackUserToken"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("User OAuth token (xoxp-…)"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(shown(QStringLiteral("slackTokenNotice"))) << "the in-memory secret store counts as available";

    QTest::keyClicks(field, QStringLiteral("xoxp-1"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(store.slackUserToken(), QStringLiteral("xoxp-1"));
    EXPECT_EQ(slack.requestCount(), 0) << "typing alone asks nothing";
    store.setSlackUserToken(QStringLiteral("xoxp-pasted\n"));
    EXPECT_EQ(field->text(), QStringLiteral("xoxp-pasted\n"));
}

TEST_F(SlackSettingsPageTest, TheTeamLineFollowsTheStoreAndTheButtonRefreshes)
{
    EXPECT_FALSE(shown(QStringLiteral("slackTeamLine")));
    slackSettings::teamId.set(store, QString());
    EXPECT_FALSE(shown(QStringLiteral("slackTeamLine"))) << "an empty id shows nothing";

    signIn();
    serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 0}});
    page.findChild<QPushButton*>(QStringLiteral("slackRefreshNow"))->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return shown(QStringLiteral("slackTeamLine")); }));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("slackTeamLine"))->text(),
              QStringLiteral("Workspace team ID: T1"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.isLoading(); }));

    // A cleared token empties the manager's list at the next refresh; the store forgets the team the old
    // token belonged to.
    auto* field = page.findChild<QLineEdit*>(QStringLiteral("slackUserToken"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(store.slackUserToken().isEmpty());
    page.findChild<QPushButton*>(QStringLiteral("slackRefreshNow"))->click();
    EXPECT_TRUE(manager.conversations().isEmpty());
    EXPECT_FALSE(shown(QStringLiteral("slackTeamLine")));
}

TEST_F(SlackSettingsPageTest, ANewTokenForgetsTheTeamAndConversationAndTheSameOneKeepsThem)
{
    slackSettings::replaceUserToken(store, QStringLiteral("xoxp-1"));
    slackSettings::teamId.set(store, QStringLiteral("T1"));
    slackSettings::selectedChannelId.set(store, QStringLiteral("C1"));

    slackSettings::replaceUserToken(store, QStringLiteral("xoxp-1"));
    EXPECT_EQ(slackSettings::teamId.get(store), QStringLiteral("T1"));
    EXPECT_TRUE(defaults->contains("slack.selectedChannelId"));

    QSignalSpy changed(&store, &settings::WidgetSettingsStore::settingChanged);
    auto* field = page.findChild<QLineEdit*>(QStringLiteral("slackUserToken"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("xoxp-2"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(secrets.read("slack.userToken"), QStringLiteral("xoxp-2"));
    EXPECT_FALSE(slackSettings::teamId.get(store));
    EXPECT_FALSE(slackSettings::selectedChannelId.get(store));
    EXPECT_FALSE(defaults->contains("slack.teamId"));
    EXPECT_FALSE(defaults->contains("slack.selectedChannelId"));
    QStringList keys;
    for (const QList<QVariant>& change : changed)
        keys.append(change.at(0).toString());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("slack.userToken"), QStringLiteral("slack.teamId"),
                                 QStringLiteral("slack.selectedChannelId")}))
        << "the token first, then each forgotten choice once";
}

} // namespace
} // namespace tessarine::widgets::team::testing
