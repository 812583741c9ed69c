// Runs inside a private session bus with a real secret service: the Jira token typed on the settings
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
#include "widgets/team/JiraRESTClient.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraSettingsPage.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tessarine::widgets::team {
namespace {

using platform::KeychainSecretStore;

// One service name serves both tests, so an entry stored through the page is the one the direct
// keyring reads look up.
const QString kService = testing::kSecretTestService;
using Program = testing::SecretTestProgram;

TEST(JiraTokenInTheSecretService, TypedTokenLivesInTheKeyringOnly)
{
    // Declared first and so destroyed last: the store, the page and both programs are torn down
    // while the daemon object still exists.
    tessarine::testing::SecretServiceDaemon daemon;
    ASSERT_TRUE(daemon.isRunning()) << "gnome-keyring-daemon did not come up";
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    const QString token = QStringLiteral("jira-token-never-in-a-file-4711");
    // Kept outside the inner block because it is read directly once the first program is gone, and
    // is then handed to the second one.
    KeychainSecretStore keyring(kService);
    {
        Program program(keyring, preferences);
        JiraSettingsPage page(program.store, nullptr, JiraConnection().gateway);
        page.show();
        // isVisibleTo() asks whether the label would show whenever the page does, so the answer
        // does not hang on the page really being on a screen.
        EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("jiraTokenNotice"))->isVisibleTo(&page));
        // An ordinary preference next to the secret: it must turn up in the file, which proves
        // that the file searched for the token was really written.
        jiraSettings::siteURL.set(program.store, QStringLiteral("acme.atlassian.net"));
        QTest::keyClicks(page.findChild<QLineEdit*>(QStringLiteral("jiraApiToken")), token);
        // Return ends the edit, and that is the moment the page stores the token.
        QTest::keyClick(page.findChild<QLineEdit*>(QStringLiteral("jiraApiToken")), Qt::Key_Return);
        // Written once, without waiting: the keyring holds it once the write has come back.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !program.store.hasSecretWritesOut(); }));
        EXPECT_TRUE(program.store.isSecretStorageAvailable());
        // Puts the preferences on disk before the program goes, so that the file read below has
        // its content.
        ASSERT_TRUE(program.defaults.flush());
    }
    EXPECT_EQ(keyring.read(QStringLiteral("jira.apiToken")), token);
    QFile file(preferences);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("acme.atlassian.net"));
    EXPECT_FALSE(written.contains(token.toUtf8()));
    // Not even the name of the secret's key may appear in the preferences.
    EXPECT_FALSE(written.contains("jira.apiToken"));

    // The next start reads it back from the keyring.
    Program again(keyring, preferences);
    // Polled, because the keyring's answer may arrive after the new program has been built.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return again.store.jiraApiToken() == token; }));
    EXPECT_EQ(keyring.remove(QStringLiteral("jira.apiToken")), platform::SecretStore::Status::Ok);
}

TEST(JiraTokenInTheSecretService, WithoutABusThePageSaysTheTokenIsKeptForThisRunOnly)
{
    // Nothing listens at this path, so the call returns a connection that is not connected. Qt
    // keeps it registered under its name until disconnectFromBus().
    const QDBusConnection deadBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tessarine-bus"), QStringLiteral("jira-no-bus"));
    ASSERT_FALSE(deadBus.isConnected());
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    KeychainSecretStore unreachable(kService, deadBus);
    {
        Program program(unreachable, preferences);
        JiraSettingsPage page(program.store, nullptr, JiraConnection().gateway);
        page.show();
        EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("jiraTokenNotice"))->isVisibleTo(&page));
        QTest::keyClicks(page.findChild<QLineEdit*>(QStringLiteral("jiraApiToken")),
                         QStringLiteral("session-only-token"));
        QTest::keyClick(page.findChild<QLineEdit*>(QStringLiteral("jiraApiToken")), Qt::Key_Return);
        // Checked without a wait: the token is readable from the store at once, although no
        // keyring took it.
        EXPECT_EQ(program.store.jiraApiToken(), QStringLiteral("session-only-token"));
        // Gives the flush an ordinary setting to write, so there is a file to search for the
        // token.
        jiraSettings::email.set(program.store, QStringLiteral("ada@example.com"));
        ASSERT_TRUE(program.defaults.flush());
    }
    QFile file(preferences);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("session-only-token"));
    // Frees the connection name, which Qt holds for the whole process.
    QDBusConnection::disconnectFromBus(QStringLiteral("jira-no-bus"));
}

} // namespace
} // namespace tessarine::widgets::team
