// The team widgets at start-up, as the program starts them: credentials read from a keyring that
// answers after the widgets' first refresh, strip items built several times over while the strip
// settles, periodic refreshes starting beside them. Loopback servers in the three services' shapes
// count every call.
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "support/FakeTimerQueue.h"
#include "support/LoopbackHttpServer.h"
#include "support/SecretsAnsweringLater.h"
#include "support/WaitUntil.h"
#include "widgets/team/GoogleMenuBarView.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraMenuBarView.h"
#include "widgets/team/SlackManager.h"
#include "widgets/team/SlackMenuBarView.h"

#include <QCoreApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessarine::widgets::team::testing {
namespace {

using namespace std::chrono_literals;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;
using tessarine::testing::SecretsAnsweringLater;

// The constructor uses this host twice, as the stored Jira site URL and as the key of the HTTP
// override. The two must match, or Jira's calls would not be led to the loopback server.
const QString kJiraHost = QStringLiteral("acme.atlassian.net");

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// One program's worth of team widgets over one settings store and one keyring stand-in each for the
// settings' credentials and Google's refresh token. Nothing is read from either until the test lets
// them answer.
class TeamStartupTest : public ::testing::Test {
protected:
    // Members are initialized in the order of their declaration, so the clock has to be declared
    // before the timers and each backing store before the keyring that wraps it.
    TeamStartupTest()
        : timers(clock)
        , settingsKeyring(settingsBacking)
        , tokenKeyring(tokenBacking)
        , defaults(platform::UserDefaults::inMemory())
    {
        // This sets the default for the whole process and affects locales created afterwards, so
        // it comes before the settings store, the managers and the views.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        http.setHostOverride(kJiraHost, jira.baseUrl());
        http.setRetryScheduler(timers.scheduler());

        // Values are written to the backing stores directly, while the settings and token stores
        // are handed the keyrings around them, so writing here needs no answer. The refresh token
        // sits in a store of its own, apart from the other three credentials.
        settingsBacking.write(QStringLiteral("slack.userToken"), QStringLiteral("xoxp-stored"));
        settingsBacking.write(QStringLiteral("jira.apiToken"), QStringLiteral("ATATT-stored"));
        settingsBacking.write(QStringLiteral("googleWorkspace.oauthClientSecret"), QStringLiteral("GOCSPX-stored"));
        tokenBacking.write(QString::fromLatin1(GoogleRefreshTokenStore::kAccount), QStringLiteral("RT-stored"));
        defaults->setString(QStringLiteral("jira.siteURL"), kJiraHost);
        defaults->setString(QStringLiteral("jira.email"), QStringLiteral("ada@example.com"));
        defaults->setString(QStringLiteral("googleWorkspace.oauthClientId"),
                            QStringLiteral("client-1.apps.googleusercontent.com"));
        serveServices();

        // This is built after the defaults and credentials are in place, so it finds them whether
        // it reads at construction or later.
        store = std::make_unique<settings::WidgetSettingsStore>(
            *defaults, center, settingsKeyring, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); });
        tokens = std::make_unique<GoogleRefreshTokenStore>(tokenKeyring, timers.scheduler());
    }

    // The keyrings answer every read asked so far (the Google token's is asked on first use).
    void keyringsAnswer()
    {
        (void)tokens->load();
        // The load above serves only to queue the token read, and its result is dropped. When the
        // keyrings answer before any manager exists, nothing else has asked for the token, so
        // without that load there would be no read to answer here and the later first use would be
        // left waiting.
        tokenKeyring.answerAll();
        settingsKeyring.answerAll();
    }

    // The managers share one settings store and one HTTP client. The callbacks that would start an
    // application or open a page do nothing, so a test run leaves the desktop alone.
    void makeManagers()
    {
        SlackConnection slackConnection;
        slackConnection.baseUrl = slack.baseUrl();
        SlackApplicationServices application;
        application.launch = [](const QString&) { return true; };
        application.openUrl = [](const QUrl&) {};
        application.iconForFile = [](const QString&) { return QIcon(); };
        slackManager = std::make_unique<SlackManager>(*store, http, slackConnection, application, timers.scheduler());
        // Unlike Slack and Google, Jira gets a default connection with no server address. Its
        // calls reach the loopback server through the site URL setting and the host override made
        // in the constructor.
        jiraManager = std::make_unique<JiraManager>(*store, http, messages, JiraConnection{}, [](const QUrl&) {});

        // All five Google bases point at one server; the paths, such as /gmail, /calendar and
        // /tasks, keep the services apart.
        GoogleEndpoints endpoints;
        endpoints.accountsBase = google.baseUrl();
        endpoints.oauthBase = google.baseUrl();
        endpoints.gmailBase = google.baseUrl();
        endpoints.calendarBase = google.baseUrl();
        endpoints.tasksBase = google.baseUrl();
        googleManager = std::make_unique<GoogleWorkspaceManager>(GoogleWorkspaceManager::Services{
            *store, http, *tokens, clock, endpoints, [](const QUrl&) { return true; }});
        opener = std::make_unique<GooglePageOpener>(endpoints, nullptr, [](const QUrl&) {});
    }

    // The routes number 14: four for Slack, three for Jira and seven for Google. Each has its
    // entry in kEveryStartCall, so a new start-up call needs both a route here and a path there.
    void serveServices()
    {
        // The first call of each service answers slowly, as at login: later askers find it in flight.
        auto slackMethod = [this](const QByteArray& method, const QJsonObject& reply,
                                  std::chrono::milliseconds delay = 0ms) {
            slack.route("POST", "/api/" + method, ScriptedResponse::json(json(reply)).after(delay));
        };
        slackMethod("auth.test", {{"ok", true}, {"team_id", "T1"}, {"user_id", "U0"}}, 150ms);
        // Two conversations come back, which the first test checks by count. Only D1 names another
        // user, U7; adding more direct conversations could raise the number of users.info calls
        // above the expected one.
        slackMethod("users.conversations", QJsonDocument::fromJson(R"({"ok":true,"channels":[
                        {"id":"C1","name":"general","is_im":false,"is_mpim":false,"unread_count":2},
                        {"id":"D1","is_im":true,"is_mpim":false,"user":"U7","unread_count":0}]})")
                                               .object());
        slackMethod("users.info", {{"ok", true}, {"user", QJsonObject{{"real_name", "Grace Hopper"}}}});
        slackMethod("users.getPresence", {{"ok", true}, {"presence", "active"}});

        jira.route("GET", "/rest/api/3/myself",
                   ScriptedResponse::json(R"({"displayName":"Ada Lovelace"})").after(150ms));
        // The issue key is repeated in the transitions route below, in kEveryStartCall and in the
        // selected-issue check, so it has to change in all of them together.
        jira.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(R"({"total":1,"issues":[
            {"key":"ABC-12","fields":{"summary":"Ship it","status":{"name":"In Progress","statusCategory":{"key":"indeterminate"}}}}]})"));
        jira.route("GET", "/rest/api/3/issue/ABC-12/transitions", ScriptedResponse::json(R"({"transitions":[]})"));

        google.route("POST", "/token",
                     ScriptedResponse::json(R"({"access_token":"AT-1","expires_in":3599})").after(150ms));
        google.route("GET", "/gmail/v1/users/me/profile",
                     ScriptedResponse::json(R"({"emailAddress":"ada@example.com"})"));
        google.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::json(R"({"items":[]})"));
        google.route("GET", "/gmail/v1/users/me/messages", ScriptedResponse::json(R"({"messages":[]})"));
        google.route("GET", "/gmail/v1/users/me/labels/INBOX", ScriptedResponse::json(R"({"messagesUnread":0})"));
        // The id L1 returned here becomes part of the path in the next route, so the tasks call
        // can only follow the reply to this one.
        google.route("GET", "/tasks/v1/users/@me/lists", ScriptedResponse::json(R"({"items":[{"id":"L1"}]})"));
        google.route("GET", "/tasks/v1/lists/L1/tasks", ScriptedResponse::json(R"({"items":[]})"));
    }

    // What the program does at start: the managers with their own first refreshes and timers, then
    // the strip items, built three times over as the strip settles (each build shows its items once).
    void startAsTheProgramDoes()
    {
        // The managers must exist first, because the views below are constructed with references
        // to them.
        makeManagers();
        slackManager->startPeriodicRefresh();
        googleManager->startRefreshing();
        for (int build = 0; build < 3; ++build) {
            // Clearing destroys the previous build's views while the managers live on. A request
            // begun during one build can therefore still be in flight when the next build's views
            // appear.
            strip.clear();
            strip.push_back(std::make_unique<SlackMenuBarView>(*slackManager, *store, false));
            strip.push_back(std::make_unique<JiraMenuBarView>(*jiraManager, *store, false));
            strip.push_back(std::make_unique<GoogleMenuBarView>(*googleManager, *store, *opener, false, nullptr,
                                                                timers.scheduler()));
            for (const auto& item : strip)
                item->show();
            // This handles the events already pending and does not wait for more, so the replies
            // delayed by 150 ms would normally still be outstanding when the next build begins.
            QCoreApplication::processEvents();
        }
    }

    // Transitions are checked separately from Jira's own loading flag. The result is also true
    // when no request has begun, which is how the first test can wait on it before any credentials
    // are known.
    bool settled()
    {
        return !slackManager->isLoading() && !jiraManager->isLoading() && !googleManager->isLoading()
               && jiraManager->loadingTransitionKeys().isEmpty();
    }

    // Every call the three services were sent, by path, after the managers have gone quiet.
    QHash<QByteArray, int> callsOnceSettled()
    {
        // Being settled is not enough, since it also holds before the refreshes start. Waiting for
        // an issue, an account address and a known presence as well shows that each service has
        // delivered. A timeout is recorded as a failure, but the counting still goes on.
        EXPECT_TRUE(tessarine::testing::waitUntil([&] {
            return settled() && !jiraManager->issues().isEmpty() && googleManager->accountEmail().has_value()
                   && slackManager->presenceIsKnown();
        }));
        QHash<QByteArray, int> calls;
        for (const LoopbackHttpServer* server : {&slack, &jira, &google}) {
            for (const auto& request : server->requests())
                ++calls[request.path()];
        }
        return calls;
    }

    // A path that was never called yields 0 and fails just like a repeated one. Calls to paths
    // outside the list go unnoticed here, which is why the tests also compare sizes.
    static void expectEachCallOnce(const QHash<QByteArray, int>& calls, const QList<QByteArray>& paths)
    {
        for (const QByteArray& path : paths)
            EXPECT_EQ(calls.value(path), 1) << path.toStdString();
    }

    // Destruction runs in reverse order of declaration: the views go first, then the opener and
    // managers, then the stores, and the servers last. Keep anything that is held by reference
    // above its holder.
    LoopbackHttpServer slack;
    LoopbackHttpServer jira;
    LoopbackHttpServer google;
    platform::HttpClient http;
    platform::FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    tessarine::testing::FakeTimerQueue timers;
    platform::InMemorySecretStore settingsBacking;
    platform::InMemorySecretStore tokenBacking;
    SecretsAnsweringLater settingsKeyring;
    SecretsAnsweringLater tokenKeyring;
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    strip::TessarineNotificationManager messages;
    std::unique_ptr<settings::WidgetSettingsStore> store;
    std::unique_ptr<GoogleRefreshTokenStore> tokens;
    std::unique_ptr<SlackManager> slackManager;
    std::unique_ptr<JiraManager> jiraManager;
    std::unique_ptr<GoogleWorkspaceManager> googleManager;
    std::unique_ptr<GooglePageOpener> opener;
    std::vector<std::unique_ptr<QWidget>> strip;
};

const QList<QByteArray> kEveryStartCall{"/api/auth.test",
                                        "/api/users.conversations",
                                        "/api/users.info",
                                        "/api/users.getPresence",
                                        "/rest/api/3/myself",
                                        "/rest/api/3/search/jql",
                                        "/rest/api/3/issue/ABC-12/transitions",
                                        "/token",
                                        "/gmail/v1/users/me/profile",
                                        "/calendar/v3/calendars/primary/events",
                                        "/gmail/v1/users/me/messages",
                                        "/gmail/v1/users/me/labels/INBOX",
                                        "/tasks/v1/users/@me/lists",
                                        "/tasks/v1/lists/L1/tasks"};

// The keyring answers after every widget has run its first refresh with nothing to ask with: each
// widget then refreshes once, without a click and without waiting for its next tick.
TEST_F(TeamStartupTest, CredentialsArrivingAfterTheFirstRefreshBringEachWidgetOnce)
{
    startAsTheProgramDoes();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return settled(); }));
    EXPECT_EQ(slack.requestCount() + jira.requestCount() + google.requestCount(), 0)
        << "nothing can be asked before the credentials are known";
    // This makes sure the settings store really has reads waiting; otherwise answering the
    // keyrings would not be what sets off the refreshes.
    ASSERT_GT(settingsKeyring.pendingReads(), 0);

    // The test starts nothing itself after this, so the calls counted below have to come from the
    // credentials' arrival.
    keyringsAnswer();

    const QHash<QByteArray, int> calls = callsOnceSettled();
    expectEachCallOnce(calls, kEveryStartCall);
    // With each of the 14 listed paths seen once, an equal size means no other path was called.
    EXPECT_EQ(calls.size(), kEveryStartCall.size());
    EXPECT_EQ(slackManager->conversations().size(), 2);
    EXPECT_EQ(jiraManager->selectedIssue()->key, QStringLiteral("ABC-12"));
    EXPECT_EQ(googleManager->accountEmail(), QStringLiteral("ada@example.com"));
    // This checks the delay requested from the timer queue. The test itself does not advance the
    // queue or the clock.
    EXPECT_GE(timers.requestedDelays().count(std::chrono::milliseconds(SlackManager::kRefreshInterval)), 1)
        << "the 60 s tick still runs";
}

// Credentials known from the start: the strip's rebuilds and the managers' own first refreshes all
// ask at once, and each call still goes out once.
TEST_F(TeamStartupTest, OverlappingStartUpRefreshesSendEachCallOnce)
{
    keyringsAnswer();
    // If the credential were not yet readable here, this test would fall back into the
    // late-keyring case above, so it stops at once.
    ASSERT_EQ(store->slackUserToken(), QStringLiteral("xoxp-stored"));

    startAsTheProgramDoes();
    const QHash<QByteArray, int> calls = callsOnceSettled();
    expectEachCallOnce(calls, kEveryStartCall);
    EXPECT_EQ(calls.size(), kEveryStartCall.size());
}

} // namespace
} // namespace tessarine::widgets::team::testing
