// The Slack page of the configure window offscreen, over an isolated settings store.
#include "SlackTestSupport.h"

#include "widgets/team/SlackSettingsView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessarine::widgets::team::testing {
namespace {

class SlackSettingsViewTest : public SlackManagerTest {
protected:
    SlackSettingsViewTest() : page(store, [this] { manager.refresh(); }, QStringLiteral("api.slack.com")) { page.show(); }

    bool shown(const QString& name) const
    {
        const auto* widget = page.findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(&page);
    }

    SlackSettingsView page;
};

TEST_F(SlackSettingsViewTest, TheHelpAndTheFieldReadAsWrittenAndTypingStoresTheTokenAsPasted)
{
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("slackHelp"))->text(),
              QStringLiteral("Create a Slack app at api.slack.com/apps, add OAuth scopes: channels:read, groups:read, im:read, "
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

TEST_F(SlackSettingsViewTest, TheTeamLineFollowsTheStoreAndTheButtonRefreshes)
{
    EXPECT_FALSE(shown(QStringLiteral("slackTeamLine")));
    store.setSlackTeamId(QString());
    EXPECT_FALSE(shown(QStringLiteral("slackTeamLine"))) << "an empty id shows nothing";

    signIn();
    serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 0}});
    page.findChild<QPushButton*>(QStringLiteral("slackRefreshNow"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("slackTeamLine")); }, 5000));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("slackTeamLine"))->text(), QStringLiteral("Workspace team ID: T1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.isLoading(); }, 5000));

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

} // namespace
} // namespace tessarine::widgets::team::testing
