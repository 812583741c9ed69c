// Runs inside a private session bus with a real gnome-keyring whose login keyring is locked, as after
// a login that did not unlock it. Its password prompt goes to a stand-in that answers as a user would,
// after a while. Everything the Jira page says about the keyring meanwhile is recorded.
#include "platform/secrets/KeychainSecretStore.h"
#include "TeamSecretTestKit.h"
#include "support/SecretServiceDaemon.h"
#include "support/StandInPrompter.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/team/JiraRESTClient.h"
#include "widgets/team/JiraSettingsPage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tessarine::widgets::team {
namespace {

using platform::KeychainSecretStore;
using tessarine::testing::SecretServiceDaemon;
using tessarine::testing::StandInPrompter;
using Program = testing::SecretTestProgram;

const QString kKeyringService = testing::kSecretTestService;

// Every text the page's keyring notice shows, in order, sampled on each change and every 50 ms.
class NoticeRecord : public QObject {
public:
    NoticeRecord(QLabel* notice, settings::WidgetSettingsStore& store) : m_notice(notice)
    {
        connect(&store, &settings::WidgetSettingsStore::secretStorageAvailableChanged, this, [this] {
            // The page redraws on the same signal; sampled once it has.
            QTimer::singleShot(0, this, [this] { sample(); });
        });
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { sample(); });
        poll->start(50);
        sample();
    }
    void sample()
    {
        const QString shown = m_notice->isVisibleTo(m_notice->window()) ? m_notice->text() : QString();
        if (texts.isEmpty() || texts.last() != shown)
            texts.append(shown);
    }
    QString current() const { return texts.isEmpty() ? QString() : texts.last(); }
    // A text that says the token will be lost or cannot be kept, while the keyring merely asks.
    QStringList falseTexts() const
    {
        QStringList wrong;
        for (const QString& text : texts) {
            if (text.contains(QStringLiteral("No secret service")) || text.contains(QStringLiteral("survive"))
                || text.contains(QStringLiteral("refused")) || text.contains(QStringLiteral("until Tessarine quits")))
                wrong.append(text);
        }
        return wrong;
    }
    bool said(const QString& part) const
    {
        for (const QString& text : texts) {
            if (text.contains(part))
                return true;
        }
        return false;
    }
    QStringList texts;

private:
    QLabel* m_notice;
};

// One start of the program, its Jira page open, against a keyring daemon started for it.
struct Start {
    Start(const SecretServiceDaemon::Options& options, const QString& preferences)
        : daemon(options)
        , program(keyring, preferences)
        , page(program.store, nullptr, JiraConnection().gateway)
        , notices(page.findChild<QLabel*>(QStringLiteral("jiraTokenNotice")), program.store)
    {
        page.show();
    }
    bool noticeEnds()
    {
        return tessarine::testing::waitUntil([&] { return notices.current().isEmpty(); });
    }

    SecretServiceDaemon daemon;
    KeychainSecretStore keyring{kKeyringService};
    Program program;
    JiraSettingsPage page;
    NoticeRecord notices;
};

// The login keyring is locked when the program starts; the user types the Jira token, the keyring's
// prompt shows, and the user answers it 30 s later. Throughout, the page says it waits for the keyring
// and never that the token cannot be kept; once answered the token is in the keyring, and at the next
// start (the keyring locked again, the prompt answered at once) it comes back.
TEST(KeyringThatAsks, LockedAtStartItIsWaitedForAndTheTokenSurvivesARestart)
{
    StandInPrompter prompter;
    ASSERT_TRUE(prompter.isRunning()) << prompter.errorString().toStdString();
    QTemporaryDir keyrings;
    {
        // An earlier session made the login keyring with its password.
        SecretServiceDaemon earlier(SecretServiceDaemon::Options{keyrings.path(), true, "test", QString(), 60s});
        ASSERT_TRUE(earlier.isRunning()) << "gnome-keyring-daemon did not come up";
    }
    ASSERT_TRUE(QFile::exists(keyrings.path() + QStringLiteral("/data/keyrings/login.keyring")));
    const SecretServiceDaemon::Options locked{keyrings.path(), false, "", prompter.busName(), 60s};

    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    const QString token = QStringLiteral("jira-token-behind-a-locked-keyring-5150");
    {
        prompter.answerNextWith("test", 30s);
        Start start(locked, preferences);
        ASSERT_TRUE(start.daemon.isRunning()) << "gnome-keyring-daemon did not come up locked";
        // The reads at start find nothing to unlock: no prompt. A read slower than the store's grace
        // (a loaded machine) may be taken for a prompt for a moment; it is cleared when the read ends.
        QTest::qWait(2000);
        EXPECT_FALSE(prompter.isPrompting());
        EXPECT_TRUE(start.noticeEnds()) << start.notices.current().toStdString();

        auto* field = start.page.findChild<QLineEdit*>(QStringLiteral("jiraApiToken"));
        QTest::keyClicks(field, token);
        QTest::keyClick(field, Qt::Key_Return);
        QElapsedTimer waited;
        waited.start();
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return prompter.isPrompting(); })) << "the keyring never asked";
        EXPECT_TRUE(tessarine::testing::waitUntil([&] {
            return start.notices.current().startsWith(QStringLiteral("Waiting for the keyring"));
        })) << start.notices.texts.join(u'|').toStdString();
        // The user answers after 30 s; the write was waiting for that, however long it took.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !start.program.store.hasSecretWritesOut(); }, 120000));
        EXPECT_GE(waited.elapsed(), 25000) << "the write ended before the user answered";
        EXPECT_TRUE(start.program.store.isSecretStorageAvailable());
        EXPECT_TRUE(start.noticeEnds()) << start.notices.current().toStdString();
        EXPECT_TRUE(start.notices.falseTexts().isEmpty()) << start.notices.falseTexts().join(u'|').toStdString();
        ASSERT_TRUE(start.program.defaults.flush());
    }
    EXPECT_FALSE(testing::fileContents(preferences).contains(token.toUtf8()));

    // The next start: the keyring is locked again, and reading the token asks for it once more.
    prompter.answerNextWith("test", 8s);
    Start again(locked, preferences);
    ASSERT_TRUE(again.daemon.isRunning()) << "gnome-keyring-daemon did not come up locked";
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return again.program.store.jiraApiToken() == token; }))
        << "the token did not come back; the page said: " << again.notices.texts.join(u'|').toStdString();
    EXPECT_TRUE(again.notices.said(QStringLiteral("Waiting for the keyring")));
    EXPECT_TRUE(again.noticeEnds()) << again.notices.current().toStdString();
    EXPECT_TRUE(again.notices.falseTexts().isEmpty()) << again.notices.falseTexts().join(u'|').toStdString();
    EXPECT_EQ(again.keyring.remove(QStringLiteral("jira.apiToken")), platform::SecretStore::Status::Ok);
}

// The prompts are answered after 8 s: long enough for the store to have said it waits (it looks after a
// second) on a busy machine. However the user answers, the wait ends with what really happened: a keyring created with the
// password given stores the token; a dismissed prompt while reading leaves no word behind and the page
// stops waiting; a dismissed prompt while storing is a refusal, said as such.
TEST(KeyringThatAsks, EachAnswerToThePromptEndsTheWaitWithTheTruth)
{
    StandInPrompter prompter;
    ASSERT_TRUE(prompter.isRunning()) << prompter.errorString().toStdString();
    const QString token = QStringLiteral("jira-token-for-a-new-keyring-2718");
    const QString refused =
        platform::secretStoreProblemText(platform::SecretStore::Problem::Refused, QStringLiteral("the API token"));

    // No keyring at all, as on a first login: storing asks for the new keyring's password.
    QTemporaryDir keyrings;
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    const SecretServiceDaemon::Options fresh{keyrings.path(), false, "", prompter.busName(), 60s};
    {
        Start start(fresh, preferences);
        ASSERT_TRUE(start.daemon.isRunning()) << "gnome-keyring-daemon did not come up without a keyring";
        prompter.answerNextWith("new-password", 8s);
        start.program.store.setJiraApiToken(token);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !start.program.store.hasSecretWritesOut(); }));
        EXPECT_TRUE(start.noticeEnds()) << start.notices.current().toStdString();
        EXPECT_TRUE(start.notices.said(QStringLiteral("Waiting for the keyring")));
        EXPECT_TRUE(start.notices.falseTexts().isEmpty()) << start.notices.falseTexts().join(u'|').toStdString();
        EXPECT_EQ(start.keyring.read(QStringLiteral("jira.apiToken")), token) << "not in the keyring just created";
        ASSERT_TRUE(start.program.defaults.flush());
    }
    // That keyring, locked at the next start; reading the token asks, and the user dismisses it.
    prompter.dismissNextAfter(8s);
    Start again(fresh, preferences);
    ASSERT_TRUE(again.daemon.isRunning());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return again.notices.said(QStringLiteral("Waiting for the keyring"));
    })) << again.notices.texts.join(u'|').toStdString();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        return again.notices.current().isEmpty() && !prompter.isPrompting();
    })) << "still says: "
        << again.notices.current().toStdString();
    EXPECT_TRUE(again.notices.falseTexts().isEmpty()) << again.notices.falseTexts().join(u'|').toStdString();
    EXPECT_TRUE(again.program.store.jiraApiToken().isEmpty());

    // Storing a new token asks again; dismissed, the keyring has refused it, and the page says so.
    prompter.dismissNextAfter(8s);
    again.program.store.setJiraApiToken(QStringLiteral("typed-after-dismissing"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !again.program.store.hasSecretWritesOut(); }));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return again.notices.current() == refused; }))
        << again.notices.current().toStdString();
    for (const QString& text : again.notices.texts.mid(0, again.notices.texts.size() - 1))
        EXPECT_TRUE(text.isEmpty() || text.startsWith(QStringLiteral("Waiting for the keyring"))) << text.toStdString();
    EXPECT_EQ(again.program.store.jiraApiToken(), QStringLiteral("typed-after-dismissing")) << "kept for this run";
}

} // namespace
} // namespace tessarine::widgets::team
