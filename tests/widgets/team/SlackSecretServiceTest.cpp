// Runs inside a private session bus with a real secret service: the Slack token typed on the settings
// page lands in the keyring and nowhere in the preferences file.
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/KeychainSecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "TeamSecretTestKit.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/team/SlackSettings.h"
#include "widgets/team/SlackSettingsPage.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tessarine::widgets::team {
namespace {

using platform::KeychainSecretStore;

const QString kSlackService = testing::kSecretTestService;
using SlackProgram = testing::SecretTestProgram;

using testing::fileContents;

TEST(SlackTokenInTheSecretService, TypedTokenLivesInTheKeyringOnly)
{
    tessarine::testing::SecretServiceDaemon daemon;
    ASSERT_TRUE(daemon.isRunning()) << "gnome-keyring-daemon did not come up";
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    const QString token = QStringLiteral("xoxp-never-in-a-file-0815");
    KeychainSecretStore keyring(kSlackService);
    {
        SlackProgram program(keyring, preferences);
        SlackSettingsPage page(program.store, {}, QStringLiteral("api.slack.com"));
        page.show();
        EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("slackTokenNotice"))->isVisibleTo(&page));
        QTest::keyClicks(page.findChild<QLineEdit*>(QStringLiteral("slackUserToken")), token);
        QTest::keyClick(page.findChild<QLineEdit*>(QStringLiteral("slackUserToken")), Qt::Key_Return);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !program.store.hasSecretWritesOut(); }));
        slackSettings::teamId.set(program.store, QStringLiteral("T42"));
        ASSERT_TRUE(program.defaults.flush());
    }
    EXPECT_EQ(keyring.read(QStringLiteral("slack.userToken")), token);
    const QByteArray written = fileContents(preferences);
    EXPECT_TRUE(written.contains("T42"));
    EXPECT_FALSE(written.contains(token.toUtf8()));
    EXPECT_FALSE(written.contains("slack.userToken"));

    // Credentials are read without holding the start back: the token arrives a moment later.
    SlackProgram again(keyring, preferences);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return again.store.slackUserToken() == token; }));
    EXPECT_EQ(keyring.remove(QStringLiteral("slack.userToken")), platform::SecretStore::Status::Ok);
}

TEST(SlackTokenInTheSecretService, WithoutABusThePageSaysTheTokenIsKeptForThisRunOnly)
{
    const QDBusConnection deadBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tessarine-bus"), QStringLiteral("slack-no-bus"));
    ASSERT_FALSE(deadBus.isConnected());
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    KeychainSecretStore unreachable(kSlackService, deadBus);
    {
        SlackProgram program(unreachable, preferences);
        SlackSettingsPage page(program.store, {}, QStringLiteral("api.slack.com"));
        page.show();
        QLabel* notice = page.findChild<QLabel*>(QStringLiteral("slackTokenNotice"));
        EXPECT_TRUE(notice->isVisibleTo(&page));
        EXPECT_EQ(notice->text(),
                  QStringLiteral("No secret service is running: the Slack token is kept only until Tessarine quits."));
        QTest::keyClicks(page.findChild<QLineEdit*>(QStringLiteral("slackUserToken")),
                         QStringLiteral("xoxp-session-only"));
        QTest::keyClick(page.findChild<QLineEdit*>(QStringLiteral("slackUserToken")), Qt::Key_Return);
        EXPECT_EQ(program.store.slackUserToken(), QStringLiteral("xoxp-session-only"));
        slackSettings::selectedChannelId.set(program.store, QStringLiteral("C1"));
        ASSERT_TRUE(program.defaults.flush());
    }
    EXPECT_FALSE(fileContents(preferences).contains("xoxp-session-only"));
    QDBusConnection::disconnectFromBus(QStringLiteral("slack-no-bus"));
}

// Against a keyring daemon that has just started, the start's read can outlast its bound: the plain
// token stays in place until the keyring answers, and then moves.
TEST(SlackTokenInTheSecretService, APlainTokenFoundInThePreferencesMovesToTheKeyring)
{
    tessarine::testing::SecretServiceDaemon daemon;
    ASSERT_TRUE(daemon.isRunning());
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    {
        platform::UserDefaults plain(std::make_unique<platform::FilePreferencesStorage>(preferences));
        plain.setString(QStringLiteral("slack.userToken"), QStringLiteral("xoxp-imported"));
        ASSERT_TRUE(plain.flush());
    }
    KeychainSecretStore keyring(kSlackService);
    {
        SlackProgram program(keyring, preferences);
        EXPECT_EQ(program.store.slackUserToken(), QStringLiteral("xoxp-imported"));
        // The plain copy leaves once the keyring holds the token; the wait asks nothing of the keyring
        // itself, so it cannot slow the move down.
        EXPECT_TRUE(tessarine::testing::waitUntil(
            [&] { return !program.defaults.contains(QStringLiteral("slack.userToken")); }, 120000));
        EXPECT_EQ(program.store.slackUserToken(), QStringLiteral("xoxp-imported"));
        ASSERT_TRUE(program.defaults.flush());
    }
    EXPECT_EQ(keyring.read(QStringLiteral("slack.userToken")), QStringLiteral("xoxp-imported"));
    EXPECT_FALSE(fileContents(preferences).contains("xoxp-imported"));
    EXPECT_EQ(keyring.remove(QStringLiteral("slack.userToken")), platform::SecretStore::Status::Ok);
}

} // namespace
} // namespace tessarine::widgets::team
