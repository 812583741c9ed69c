/*
 * Drives a GoogleWorkspaceManager through whole refresh cycles, task completions and browser
 * sign-ins against a scripted HTTP server, then checks both what it publishes and what it sent. A
 * typical test stores credentials, registers answers per path, waits for the completion callback
 * and reads the manager's properties, its signals, the recorded requests or the captured log. Many
 * tests run one good cycle first, so that a later failure has earlier data to keep or clear.
 * Routes may be replaced between cycles, and the new answer then applies from the next request on.
 * The second half replaces the stored credentials with a simulated browser and authorization
 * server that share the PKCE challenge through the fixture.
 */
#include "GoogleTestSupport.h"

#include "support/LogCapture.h"
#include "support/SecretsAnsweringLater.h"
#include "support/WaitUntil.h"
#include "widgets/team/GoogleWorkspaceSettings.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace tessarine::widgets::team::testing {
namespace {

using Manager = GoogleWorkspaceManager;

class GoogleWorkspaceManagerTest : public GoogleServerTest {};

TEST_F(GoogleWorkspaceManagerTest, SignedOutClearsQuietlyAndSendsNothing)
{
    // Connected before the refresh, so even a short flip of the loading state to true and back
    // would be counted.
    QSignalSpy loading(&manager(), &Manager::isLoadingChanged);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(google.requestCount(), 0);
    EXPECT_EQ(loading.count(), 0);
    EXPECT_FALSE(manager().lastError());
}

TEST_F(GoogleWorkspaceManagerTest, ATokenStillOnItsWayFromTheKeyringNeitherWaitsNorSignsOut)
{
    // Routes and client ID must be in place before the keyring answers, because the first cycle
    // then starts without a call from the test.
    routeToken();
    routeAccount();
    googleSettings::oauthClientId.set(store, QStringLiteral("client-1.apps.googleusercontent.com"));
    ASSERT_EQ(tokenSecrets.write(QStringLiteral("oauthRefreshToken"), QStringLiteral("RT-1")),
              platform::SecretStore::Status::Ok);
    ::tessarine::testing::SecretsAnsweringLater keyring(tokenSecrets);
    // This test builds its own manager because the refresh token has to come through the delaying
    // keyring; the plain store underneath already holds RT-1.
    GoogleRefreshTokenStore slowTokens(keyring);
    Manager slow(Manager::Services{store, http, slowTokens, clock, endpoints(), [](const QUrl&) { return true; }});
    QSignalSpy signedIn(&slow, &Manager::signedInChanged);

    // Views ask while they are built, before the keyring answers: "not yet", and nothing waits.
    EXPECT_FALSE(slow.isSignedIn());
    // Asking again while the first read is out must not start another one, which is why one
    // pending read is expected below after two calls.
    EXPECT_FALSE(slow.isSignedIn());
    EXPECT_EQ(keyring.waitingReads, 0);
    EXPECT_EQ(keyring.pendingReads(), 1);

    // Delivers the outstanding read. The manager must turn signed in and announce it exactly once,
    // although it was asked twice before.
    keyring.answerAll();
    EXPECT_TRUE(slow.isSignedIn());
    EXPECT_EQ(signedIn.count(), 1);
    // The first cycle follows the answer without anyone asking for it.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return slow.accountEmail().has_value(); }));
    EXPECT_EQ(slow.accountEmail(), QStringLiteral("ada@example.com"));
    // Checked again at the end, so that the cycle itself is also shown not to block on the
    // keyring.
    EXPECT_EQ(keyring.waitingReads, 0);
}

TEST_F(GoogleWorkspaceManagerTest, FullCyclePublishesAndAnUnchangedCycleSignalsNothing)
{
    signIn();
    routeToken();
    routeAccount();
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(manager().lastError()) << manager().lastError().value_or(QString()).toStdString();
    EXPECT_EQ(manager().accountEmail(), QStringLiteral("ada@example.com"));
    ASSERT_EQ(manager().upcomingEvents().size(), 2);
    ASSERT_EQ(manager().priorityMail().size(), 2);
    EXPECT_EQ(manager().priorityMail()[1].subject, QStringLiteral("Launch"));
    EXPECT_EQ(manager().unreadInboxCount(), 7);
    ASSERT_EQ(manager().tasks().size(), 2);
    EXPECT_EQ(manager().tasksListId(), QStringLiteral("L1"));
    EXPECT_FALSE(manager().isLoading());
    EXPECT_EQ(manager().accessToken(), QStringLiteral("AT-1"));

    const QUrlQuery renewal = formOf(google.requestsTo("/token").first());
    // The body is compared as one string, so the field order is fixed too: client_id, grant_type,
    // refresh_token. With no client secret set, no client_secret field may appear, not even an
    // empty one.
    EXPECT_EQ(
        QString::fromLatin1(google.requestsTo("/token").first().body),
        QStringLiteral("client_id=client-1.apps.googleusercontent.com&grant_type=refresh_token&refresh_token=RT-1"));
    // The token endpoint is left out because it is asked before there is an access token; the
    // other requests must carry the token it handed out.
    for (const auto& request : google.requests()) {
        if (request.path() != "/token") {
            EXPECT_EQ(request.header("Authorization"), "Bearer AT-1") << request.target.toStdString();
        }
    }

    // The same data again: no property signals, and the still valid token is not renewed.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // The spies are created after the first cycle, so its signals are not counted and each
    // expected count is simply zero.
    for (auto signal : {&Manager::accountEmailChanged, &Manager::upcomingEventsChanged, &Manager::priorityMailChanged,
                        &Manager::unreadInboxCountChanged, &Manager::tasksChanged, &Manager::lastErrorChanged,
                        &Manager::tasksListIdChanged, &Manager::accessTokenChanged})
        spies.push_back(std::make_unique<QSignalSpy>(&manager(), signal));
    ASSERT_TRUE(refresh());
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);
    // The request record was not cleared in between: the one renewal belongs to the first cycle,
    // and the second added none.
    EXPECT_EQ(google.requestsTo("/token").size(), 1);
}

TEST_F(GoogleWorkspaceManagerTest, ClientSecretGoesLastIntoTheRenewal)
{
    signIn();
    // Covers trimming and encoding together: " s&cret \n" loses its outer whitespace and becomes
    // s%26cret in the form. Sent raw, the ampersand would end the field after "s" and start a new
    // one.
    store.setGoogleWorkspaceOAuthClientSecret(QStringLiteral(" s&cret \n"));
    routeToken();
    routeAccount();
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(google.requestsTo("/token").first().body.endsWith("&client_secret=s%26cret"));
}

TEST_F(GoogleWorkspaceManagerTest, MissingClientIdKeepsTheData)
{
    signIn();
    routeToken();
    routeAccount();
    ASSERT_TRUE(refresh());
    // An ID of nothing but whitespace counts as missing. The first cycle has already filled the
    // properties, so the refresh below shows that this error leaves them alone.
    googleSettings::oauthClientId.set(store, QStringLiteral("  \n"));
    // Without this the requests of the first cycle would still be counted in the check for zero
    // below.
    google.clearRequests();
    ASSERT_TRUE(refresh());
    EXPECT_EQ(manager().lastError(), QStringLiteral("Add your OAuth client ID in Settings."));
    EXPECT_EQ(manager().tasks().size(), 2);
    EXPECT_EQ(google.requestCount(), 0);
}

TEST_F(GoogleWorkspaceManagerTest, SwitchedOffSectionsSendNothing)
{
    signIn();
    routeToken();
    routeAccount();
    // Set before the first refresh, so the empty values checked further down were never filled,
    // rather than filled and then cleared.
    googleSettings::showMail.set(store, false);
    googleSettings::showTasks.set(store, false);
    ASSERT_TRUE(refresh());
    // The mail prefixes name messages and labels rather than all of /gmail, because the profile
    // that supplies the account address lives under /gmail/v1/users/me as well and is still
    // allowed.
    for (const auto& request : google.requests()) {
        EXPECT_FALSE(request.path().startsWith("/gmail/v1/users/me/messages")) << request.target.toStdString();
        EXPECT_FALSE(request.path().startsWith("/gmail/v1/users/me/labels")) << request.target.toStdString();
        EXPECT_FALSE(request.path().startsWith("/tasks")) << request.target.toStdString();
    }
    EXPECT_TRUE(manager().priorityMail().isEmpty());
    EXPECT_EQ(manager().unreadInboxCount(), 0);
    EXPECT_FALSE(manager().tasksListId());
    EXPECT_EQ(manager().upcomingEvents().size(), 2);

    bool done = false;
    // With the task section off no list ID was ever learned, so there is no address to send the
    // completion to. The callback must still run, and before completeTask returns: the flag is
    // checked without waiting.
    manager().completeTask(
        GoogleWorkspaceTaskItem{QStringLiteral("t1"), QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt},
        [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(manager().lastError(), QStringLiteral("No default Google Tasks list found."));
}

TEST_F(GoogleWorkspaceManagerTest, AFailingFetchAbortsTheJoinAndPublishesNothing)
{
    signIn();
    routeToken();
    routeAccount();
    ASSERT_TRUE(refresh());
    // Next cycle: the events fail at once while the slow task fetch is still out; the profile (first
    // in order) is slow too, so the failure is taken only once the profile is in.
    google.route("GET", "/gmail/v1/users/me/profile",
                 ScriptedResponse::json(R"({"emailAddress":"new@example.com"})").after(std::chrono::milliseconds(150)));
    google.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::text("backend", 503));
    google.route("GET", "/tasks/v1/lists/L1/tasks",
                 ScriptedResponse::json(R"({"items":[]})").after(std::chrono::seconds(3)));
    // This fetch succeeds with a different number. The count staying at 7 below shows that results
    // are published together or not at all, not section by section as they arrive.
    google.route("GET", "/gmail/v1/users/me/labels/INBOX", ScriptedResponse::json(R"({"messagesUnread":99})"));
    tessarine::testing::LogCapture log("tessarine.googleworkspace");
    QSignalSpy published(&manager(), &Manager::accountEmailChanged);
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(refresh());
    // The limit lies between the 150 ms of the profile and the 3 s of the tasks, so a cycle that
    // waits for every fetch fails here.
    EXPECT_LT(elapsed.elapsed(), 2500); // did not wait for the tasks
    EXPECT_EQ(manager().lastError(), QStringLiteral("Google API error (503): backend"));
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(manager().accountEmail(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(manager().unreadInboxCount(), 7);
    EXPECT_EQ(manager().tasks().size(), 2);
    EXPECT_FALSE(manager().isLoading());
    // The log uses its own form with status and body, apart from the sentence shown to the user.
    EXPECT_TRUE(log.lines().join(u'\n').contains(QStringLiteral("http(503, backend)")));
}

TEST_F(GoogleWorkspaceManagerTest, NetworkDownShowsTheTransportTextAndKeepsEarlierData)
{
    signIn();
    routeToken();
    routeAccount();
    ASSERT_TRUE(refresh());
    google.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::noAnswer());
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(manager().lastError());
    // No HTTP status exists when the server gives no answer, so the message must not take the form
    // used for API errors, which quotes one.
    EXPECT_FALSE(manager().lastError()->startsWith(QStringLiteral("Google API error")));
    EXPECT_EQ(manager().upcomingEvents().size(), 2);
}

TEST_F(GoogleWorkspaceManagerTest, SignOutDuringACyclePublishesNothingNotEvenAToken)
{
    signIn();
    // The delay keeps the renewal open long enough for the sign-out to fall between the request
    // and its answer.
    google.route("POST", "/token",
                 ScriptedResponse::json(R"({"access_token":"AT-late","expires_in":3600})")
                     .after(std::chrono::milliseconds(200)));
    routeAccount();
    bool done = false;
    manager().refresh([&] { done = true; });
    // Signing out before the request has left would test a different case, in which no late token
    // arrives at all.
    ASSERT_TRUE(google.waitForRequests(1));
    manager().signOut();
    // The callback must run even for an abandoned cycle, or a caller waiting for the end of the
    // refresh would hang.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    EXPECT_FALSE(manager().accessToken());
    EXPECT_FALSE(manager().accountEmail());
    EXPECT_TRUE(manager().tasks().isEmpty());
    EXPECT_FALSE(manager().isLoading());
    EXPECT_FALSE(manager().isSignedIn());
    // The token request is the only one: the late answer must not be followed by API calls for the
    // account that has just signed out.
    EXPECT_EQ(google.requestCount(), 1);
}

TEST_F(GoogleWorkspaceManagerTest, RenewalWindowAndRejectedRefreshToken)
{
    signIn();
    // A life of 120 seconds puts the edge of the renewal window within reach: after 59 seconds 61
    // remain, after one more exactly 60, which already counts as due.
    routeToken("AT-1", 120);
    routeAccount();
    ASSERT_TRUE(refresh());
    // 61 s left: reused; 60 s left: renewed.
    clock.advanceSeconds(59);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(google.requestsTo("/token").size(), 1);
    clock.advanceSeconds(1);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(google.requestsTo("/token").size(), 2);

    // A 400 without "invalid_grant" keeps the user signed in; with it, signs out.
    clock.advanceSeconds(3600);
    google.route("POST", "/token", ScriptedResponse::json(R"({"error":"invalid_request"})", 400));
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(manager().isSignedIn());
    EXPECT_EQ(manager().lastError(), QStringLiteral("Google API error (400): invalid_request"));
    google.route("POST", "/token", ScriptedResponse::json(R"({"error":"invalid_grant"})", 400));
    // The clock need not move again: the failed renewal before left no valid token, so this
    // refresh asks for one as well.
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_FALSE(tokenSecrets.read(QStringLiteral("oauthRefreshToken")));
    EXPECT_TRUE(manager().tasks().isEmpty());
    // Signing out clears the data and the stored refresh token, but the reason has to outlive it
    // so that the user can see why.
    EXPECT_EQ(manager().lastError(), QStringLiteral("Google API error (400): invalid_grant"));
}

// What the APIs answer for an access token they no longer take.
const QByteArray kRefusedAnswer =
    R"({"error": {"code": 401, "message": "Request had invalid authentication credentials. Expected OAuth 2 access token, login cookie or other valid authentication credential. See https://developers.google.com/identity/sign-in/web/devconsole-project.", "errors": [{"message": "Invalid Credentials", "domain": "global", "reason": "authError", "location": "Authorization", "locationType": "header"}], "status": "UNAUTHENTICATED"}})";

// An access token the API refuses is renewed once, and the cycle runs again with the new one. When
// Google will not renew it, or refuses the renewed one too, the user is signed out as for a revoked
// refresh token; the reason shown is a sentence, never the JSON the service sent.
TEST_F(GoogleWorkspaceManagerTest, ARefusedAccessTokenIsRenewedOnceThenTheUserIsSignedOut)
{
    struct Case {
        const char* name;
        QSet<QByteArray> refused; // access tokens the API answers 401 for
        ScriptedResponse renewal; // the token endpoint's answer to the renewal
        // Expected state after the cycle in which the API starts refusing the token.
        bool signedIn;
        std::optional<QString> error; // how the shown error starts
    };
    const ScriptedResponse renewed = ScriptedResponse::json(R"({"access_token":"AT-2","expires_in":3599})");
    // Just the first sentence is compared, as a prefix. The service's whole message with this
    // lead-in is longer than the 200 characters allowed below, so it has to be shortened before it
    // is shown.
    const QString refusedText =
        QStringLiteral("Google API error (401): Request had invalid authentication credentials.");
    // The rows separate answers that end the sign-in from those that do not. A revoked grant, a
    // rejected client and a second refusal by the API sign out; a 503 from the token endpoint says
    // nothing about the credentials, so the user stays signed in. Its HTML body must not be quoted
    // either, hence the message that stops right after the status.
    const QList<Case> cases = {
        {"renewed and taken", {"Bearer AT-1"}, renewed, true, std::nullopt},
        {"renewed and refused again", {"Bearer AT-1", "Bearer AT-2"}, renewed, false, refusedText},
        {"renewal revoked",
         {"Bearer AT-1"},
         ScriptedResponse::json(R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
                                400),
         false,
         QStringLiteral("Google API error (400): Token has been expired or revoked.")},
        {"renewal refused for the client",
         {"Bearer AT-1"},
         ScriptedResponse::json(R"({"error":"invalid_client","error_description":"Unauthorized"})", 401),
         false,
         QStringLiteral("Google API error (401): Unauthorized")},
        {"renewal unanswered: still signed in, the refused token dropped",
         {"Bearer AT-1"},
         ScriptedResponse::text("<html><body>Service Unavailable</body></html>", 503),
         true,
         QStringLiteral("Google API error (503).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tessarine::testing::LogCapture log("tessarine.googleworkspace");
        // All rows share one manager and one server. Signing out and dropping the routes keeps the
        // tokens, data and refusals of one row from reaching the next.
        manager().signOut();
        google.clearRoutes();
        google.clearRequests();
        signIn();
        routeToken("AT-1");
        routeAccount();
        // A good cycle first gives the manager an unexpired AT-1 and some tasks. The next cycle
        // therefore tries AT-1 and learns from the API, not from the clock, that it is no longer
        // accepted.
        ASSERT_TRUE(refresh());
        ASSERT_EQ(manager().accessToken(), QStringLiteral("AT-1"));
        // Matches by the Authorization header instead of by path, so every API call made with a
        // refused token gets the 401. The token endpoint is excepted, otherwise the renewal could
        // never be answered.
        google.route(
            [refused = c.refused](const RecordedRequest& request) {
                return request.path() != "/token" && refused.contains(request.header("Authorization"));
            },
            [&](const RecordedRequest&) { return ScriptedResponse::json(kRefusedAnswer, 401); });
        google.route("POST", "/token", c.renewal);
        // Restricts the renewal count below to the cycle under test.
        google.clearRequests();

        ASSERT_TRUE(refresh());
        EXPECT_EQ(manager().isSignedIn(), c.signedIn);
        ASSERT_EQ(manager().lastError().has_value(), c.error.has_value());
        if (c.error) {
            const QString shown = *manager().lastError();
            EXPECT_TRUE(shown.startsWith(*c.error)) << shown.toStdString();
            EXPECT_LE(shown.size(), 200) << "a sentence for a tooltip";
            EXPECT_FALSE(shown.contains(u'{')) << "raw JSON in the tooltip";
        }
        // Holds for the row in which AT-2 is refused as well: the second 401 must end the cycle
        // instead of starting another renewal, which could loop without end.
        EXPECT_EQ(google.requestsTo("/token").size(), 1) << "one renewal";
        // True in each row for a different reason: AT-2 has replaced it, the sign-out has cleared
        // it, or the failed renewal has dropped it.
        EXPECT_NE(manager().accessToken(), QStringLiteral("AT-1")) << "the refused token is kept";
        if (!c.signedIn) {
            EXPECT_FALSE(tokenSecrets.read(QStringLiteral("oauthRefreshToken"))) << "the refresh token is forgotten";
            EXPECT_TRUE(manager().tasks().isEmpty());
        }
        // Only the row that recovers can show new results: the repeated cycle completes, and its
        // last request carries the renewed token.
        if (c.signedIn && !c.error) {
            EXPECT_EQ(manager().tasks().size(), 2);
            EXPECT_EQ(google.lastRequest().header("Authorization"), "Bearer AT-2");
        }
        // At most one log line per failure, quoting a few hundred characters.
        EXPECT_LE(log.problems().size(), 1) << log.problems().join(u'\n').toStdString();
        for (const QString& line : log.lines())
            EXPECT_LT(line.size(), 800) << line.toStdString();
    }
}

// The same failure on every refresh is logged in full once, then at debug level until it changes.
TEST_F(GoogleWorkspaceManagerTest, ALastingFailureIsLoggedOnce)
{
    signIn();
    routeToken();
    routeAccount();
    // A body of 200 KiB checks that the answer is neither copied whole into the log nor shown: the
    // message ends after the status, and the log line stays below 600 characters.
    google.route("GET", "/calendar/v3/calendars/primary/events",
                 ScriptedResponse::text(QByteArray(), 500).withGeneratedBody(200 * 1024, 'e'));
    tessarine::testing::LogCapture log("tessarine.googleworkspace");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(refresh());
    EXPECT_EQ(manager().lastError(), QStringLiteral("Google API error (500)."));
    ASSERT_EQ(log.problems().size(), 1) << log.problems().join(u'\n').toStdString();
    EXPECT_LT(log.problems().first().size(), 600);
    // Both status and text differ from the failure before, so this counts as a change and adds a
    // second entry to the one already there.
    google.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::text("Backend Error", 503));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(log.problems().size(), 2) << "a new failure is logged";
}

// Completing a task with a refused token renews it once, as a refresh does.
TEST_F(GoogleWorkspaceManagerTest, CompletingATaskWithARefusedTokenRenewsItOnce)
{
    signIn();
    routeToken("AT-1");
    routeAccount();
    ASSERT_TRUE(refresh());
    // The answer depends on the token: the first attempt with AT-1 is refused and the repeated one
    // with AT-2 gets 204. A fixed answer could not tell a retry with the new token from one with
    // the old.
    google.route("PATCH", "/tasks/v1/lists/L1/tasks/t1", [](const RecordedRequest& request) {
        return request.header("Authorization") == "Bearer AT-1" ? ScriptedResponse::json(kRefusedAnswer, 401)
                                                                : ScriptedResponse::text("", 204);
    });
    // Changed after the first cycle, so AT-1 is what the manager holds and AT-2 is what its next
    // renewal returns.
    routeToken("AT-2");
    ASSERT_TRUE(awaitDone([&](auto done) { manager().completeTask(manager().tasks().first(), done); }));
    // One refused attempt and one repeat; a third would mean that the retry is not limited.
    EXPECT_EQ(google.requestsTo("/tasks/v1/lists/L1/tasks/t1").size(), 2);
    EXPECT_EQ(google.requestsTo("/tasks/v1/lists/L1/tasks/t1").last().header("Authorization"), "Bearer AT-2");
    EXPECT_FALSE(manager().lastError());
    EXPECT_TRUE(manager().isSignedIn());
}

TEST_F(GoogleWorkspaceManagerTest, CompletingATaskMarksItUntilTheFollowingRefreshEnds)
{
    signIn();
    routeToken();
    routeAccount();
    ASSERT_TRUE(refresh());
    google.route("PATCH", "/tasks/v1/lists/L1/tasks/t1",
                 ScriptedResponse::text("", 204).after(std::chrono::milliseconds(50)));
    // What the refresh after the completion will find: t1 is gone, so the task list changes and
    // tasksChanged fires.
    google.route("GET", "/tasks/v1/lists/L1/tasks",
                 ScriptedResponse::json(R"({"items":[{"id":"t2","title":"Call Bob"}]})"));
    QList<bool> marked;
    // Records at each change whether t1 is marked. The expected true, then false means one change
    // when the completion starts and one when it is over, with no flicker between.
    QObject::connect(&manager(), &Manager::completingTaskIdsChanged,
                     [&] { marked.append(manager().completingTaskIds().contains(QStringLiteral("t1"))); });
    bool sawDuringRefresh = false;
    // Samples the mark at the moment the new list is published. It must still be set, or t1 could
    // briefly look open again while the old list is on display.
    QObject::connect(&manager(), &Manager::tasksChanged,
                     [&] { sawDuringRefresh = manager().completingTaskIds().contains(QStringLiteral("t1")); });
    ASSERT_TRUE(awaitDone([&](auto done) { manager().completeTask(manager().tasks().first(), done); }));
    EXPECT_EQ(marked, QList<bool>({true, false}));
    EXPECT_TRUE(sawDuringRefresh);
    ASSERT_EQ(manager().tasks().size(), 1);
    EXPECT_FALSE(manager().isLoading());

    // The list now starts with t2. A failed completion has to remove its mark as well, otherwise
    // the task would stay marked as being completed for good.
    google.route("PATCH", "/tasks/v1/lists/L1/tasks/t2", ScriptedResponse::text("Not Found", 404));
    ASSERT_TRUE(awaitDone([&](auto done) { manager().completeTask(manager().tasks().first(), done); }));
    EXPECT_EQ(manager().lastError(), QStringLiteral("Google API error (404): Not Found"));
    EXPECT_TRUE(manager().completingTaskIds().isEmpty());
}

// A task ticked twice while its completion is on its way is sent once.
TEST_F(GoogleWorkspaceManagerTest, ATaskCompletedTwiceWhileItIsOnItsWayIsSentOnce)
{
    SCOPED_TRACE("fired twice: GoogleWorkspaceManager::completeTask");
    signIn();
    routeToken();
    routeAccount();
    ASSERT_TRUE(refresh());
    // Half a second keeps the first completion in flight while the second call is made.
    google.route("PATCH", "/tasks/v1/lists/L1/tasks/t1",
                 ScriptedResponse::text("", 204).after(std::chrono::milliseconds(500)));
    // A copy, because the refresh that follows a completion may replace the list it came from.
    const GoogleWorkspaceTaskItem task = manager().tasks().first();
    int first = 0;
    int second = 0;
    manager().completeTask(task, [&] { ++first; });
    manager().completeTask(task, [&] { ++second; });
    // Checked with no wait in between: the repeated call must run its callback before it returns,
    // although it sends nothing.
    EXPECT_EQ(second, 1) << "turned away at once";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return first == 1; }));
    EXPECT_EQ(google.requestsTo("/tasks/v1/lists/L1/tasks/t1").size(), 1);
    EXPECT_TRUE(manager().completingTaskIds().isEmpty());
}

// The sign-in with a browser double that follows the authorization address like a browser would: the
// fake authorization server checks the items, keeps the challenge and sends the browser back to the
// listener; the fake token endpoint checks the exchange.
class GoogleSignInTest : public GoogleServerTest {
protected:
    GoogleSignInTest()
    {
        browser = [this](const QUrl& url) {
            // Deferred to the event loop so that the opener returns before the page is requested,
            // as with a real browser in its own process. Using the network manager as context
            // drops the call if the manager is destroyed first.
            QTimer::singleShot(0, &network, [this, url] { follow(url); });
            return true;
        };
        google.route("GET", "/o/oauth2/v2/auth", [this](const RecordedRequest& request) {
            // Kept for the token route, which checks later that the verifier sent there belongs to
            // this challenge.
            challenge = queryValue(request, QStringLiteral("code_challenge"));
            const QString state = authorizeAnswer == "wrong-state" ? QStringLiteral("forged")
                                                                   : queryValue(request, QStringLiteral("state"));
            // The return address is taken from the request, since the listener's address is not
            // known to the test beforehand.
            QUrl back(queryValue(request, QStringLiteral("redirect_uri")));
            // A denied consent returns an error and no code. The forged state does come with a
            // code, so refusing it proves that the state is compared.
            back.setQuery(authorizeAnswer == "denied" ? QStringLiteral("error=access_denied&state=") + state
                                                      : QStringLiteral("code=C-42&state=") + state);
            ScriptedResponse redirect;
            redirect.status = 302;
            redirect.header("Location", back.toEncoded());
            return redirect;
        });
        // Serves both grants. A renewal is answered at once and leaves the recorded exchange
        // alone, so that tests can still inspect the form of the code exchange after later cycles.
        google.route("POST", "/token", [this](const RecordedRequest& request) {
            const QUrlQuery form = formOf(request);
            if (form.queryItemValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token"))
                return ScriptedResponse::json(R"({"access_token":"AT-renewed","expires_in":3599})");
            exchange = form;
            // Decoded in full because the challenge is a hash of the verifier itself; any
            // percent-encoding left in it would give a different hash.
            const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
            const bool good = form.queryItemValue(QStringLiteral("code")) == QStringLiteral("C-42")
                              && makeCodeChallenge(verifier) == challenge;
            if (!good)
                return ScriptedResponse::json(R"({"error":"invalid_grant","error_description":"Bad code"})", 400);
            return ScriptedResponse::json(
                R"({"access_token":"AT-new","expires_in":3599,"refresh_token":"RT-new","token_type":"Bearer"})");
        });
        routeAccount();
        googleSettings::oauthClientId.set(store, QStringLiteral("client-1.apps.googleusercontent.com"));
    }

    // Stands in for the browser tab. The status and text kept are those of the final reply, which
    // is the listener's page once the redirect has been followed.
    void follow(const QUrl& url)
    {
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            browserLanding = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            browserPage = reply->readAll();
            reply->deleteLater();
        });
    }

    QNetworkAccessManager network;
    // Selects what the authorization route does: "denied" and "wrong-state" give the failing
    // redirects, any other value a good one. It is read per request, so a test may change it
    // between sign-ins.
    QByteArray authorizeAnswer = "code";
    QString challenge;
    QUrlQuery exchange;
    // Stays 0 until a reply has finished, which lets a test wait for the page to arrive.
    int browserLanding = 0;
    QByteArray browserPage;
};

TEST_F(GoogleSignInTest, BrowserConsentEndsInTheExchangeAndTheNextCycle)
{
    QSignalSpy signingIn(&manager(), &Manager::isSigningInChanged);
    ASSERT_TRUE(awaitDone([&](auto done) { manager().startBrowserSignIn(done); }, 10000));
    // One change to true and one back to false.
    EXPECT_EQ(signingIn.count(), 2);
    EXPECT_FALSE(manager().isSigningIn());
    EXPECT_FALSE(manager().lastError()) << manager().lastError()->toStdString();
    ASSERT_EQ(opened.size(), 1);
    const QUrlQuery authorization(opened.first());
    // OAuth requires the exchange to repeat the redirect address of the authorization request.
    // Both are compared decoded, so a difference in escaping does not matter.
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              exchange.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    EXPECT_TRUE(exchange.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_EQ(exchange.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    EXPECT_FALSE(exchange.hasQueryItem(QStringLiteral("client_secret")));
    // The page travels to the browser independently of the exchange and may arrive after the
    // sign-in has reported its end, so it is waited for.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return browserLanding == 200; }));
    EXPECT_TRUE(browserPage.contains("Sign-in complete"));

    EXPECT_EQ(tokenSecrets.read(QStringLiteral("oauthRefreshToken")), QStringLiteral("RT-new"));
    EXPECT_EQ(manager().accountEmail(), QStringLiteral("ada@example.com"));
    // AT-new comes from the code exchange, while a renewal would have returned AT-renewed. The
    // first cycle therefore uses the exchanged token directly.
    EXPECT_EQ(google.requestsTo("/gmail/v1/users/me/profile").last().header("Authorization"), "Bearer AT-new");
}

TEST_F(GoogleSignInTest, CallbackVariantsAndCancel)
{
    const struct {
        QByteArray answer;
        std::optional<QString> error;
    } cases[] = {
        {"denied", QStringLiteral("OAuth redirect did not include an authorization code.")},
        {"wrong-state", QStringLiteral("OAuth redirect did not include an authorization code.")},
    };
    for (const auto& c : cases) {
        authorizeAnswer = c.answer;
        ASSERT_TRUE(awaitDone([&](auto done) { manager().startBrowserSignIn(done); }, 10000));
        EXPECT_EQ(manager().lastError(), c.error) << c.answer.toStdString();
        EXPECT_FALSE(manager().isSignedIn());
        // Neither redirect may lead to an exchange, not even the forged one that carries a code.
        EXPECT_TRUE(google.requestsTo("/token").isEmpty());
    }

    // Nobody comes back: Cancel and the time-out both end quietly.
    browser = [](const QUrl&) { return true; };
    tessarine::testing::LogCapture log("tessarine.googleworkspace");
    bool done = false;
    manager().startBrowserSignIn([&] { done = true; });
    EXPECT_TRUE(manager().isSigningIn());
    EXPECT_FALSE(manager().pendingRedirectUri().isEmpty());
    manager().cancelSignIn();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    EXPECT_FALSE(manager().isSigningIn());
    // The error left by the refused redirects above must be gone too, since cancelling is the
    // user's choice and not a failure.
    EXPECT_FALSE(manager().lastError());

    manager().setSignInTimeout(std::chrono::milliseconds(100));
    ASSERT_TRUE(awaitDone([&](auto finished) { manager().startBrowserSignIn(finished); }, 3000));
    EXPECT_FALSE(manager().lastError());
    // Covers both the cancelled and the timed-out attempt, as the capture began before either.
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("oauthCancelled")));

    // No browser could be started.
    browser = [](const QUrl&) { return false; };
    ASSERT_TRUE(awaitDone([&](auto finished) { manager().startBrowserSignIn(finished); }, 3000));
    EXPECT_EQ(manager().lastError(), QStringLiteral("OAuth redirect did not include an authorization code."));
}

TEST_F(GoogleSignInTest, ExchangeRepliesWithoutARefreshToken)
{
    // A successful status without a refresh token. Nothing is stored yet, so the session could not
    // outlast this access token and the sign-in has to fail.
    google.route("POST", "/token", ScriptedResponse::json(R"({"access_token":"AT-x","expires_in":"soon"})"));
    ASSERT_TRUE(awaitDone([&](auto done) { manager().startBrowserSignIn(done); }, 10000));
    EXPECT_EQ(
        manager().lastError(),
        QStringLiteral(
            "Token error: No refresh token. Remove the app’s Google access at myaccount.google.com/permissions and try Sign in again."));

    // With one stored, the stored token stays and the sign-in succeeds; "expires_in" as text counts as an hour.
    tokens.save(QStringLiteral("RT-old"));
    ASSERT_TRUE(awaitDone([&](auto done) { manager().startBrowserSignIn(done); }, 10000));
    EXPECT_FALSE(manager().lastError());
    EXPECT_EQ(tokens.load(), QStringLiteral("RT-old"));
    // "soon" is not a number, so the life falls back to 3600 seconds. The comparison can be exact
    // because the time comes from the test's clock, which moves when a test advances it.
    EXPECT_EQ(*manager().accessTokenExpiry(), clock.now().addSecs(3600));

    // Sent with a success status, so the error has to be found in the body. It is reported as a
    // token error instead of an API error with a status.
    google.route("POST", "/token", ScriptedResponse::json(R"({"error":"unauthorized_client"})"));
    ASSERT_TRUE(awaitDone([&](auto done) { manager().startBrowserSignIn(done); }, 10000));
    EXPECT_EQ(manager().lastError(), QStringLiteral("Token error: unauthorized_client"));
}

TEST_F(GoogleSignInTest, EmptyClientIdStopsBeforeTheBrowser)
{
    googleSettings::oauthClientId.set(store, QStringLiteral("   "));
    // The callback still has to run when the sign-in stops before it has begun; otherwise this
    // wait would time out.
    ASSERT_TRUE(awaitDone([&](auto done) { manager().startBrowserSignIn(done); }));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(manager().isSigningIn());
    EXPECT_EQ(manager().lastError(), QStringLiteral("Add your OAuth client ID in Settings."));
}

} // namespace
} // namespace tessarine::widgets::team::testing
