/*
 * Drives a JiraManager against scripted HTTP servers and checks its published state, the requests
 * it sent and the settings it wrote back. A test first stores settings and scripts replies, then
 * starts an operation and waits for its callback, and only then reads the results. Replies are
 * delayed where a test has to look at the manager while an operation is still running. The move
 * tests start from a list that is already loaded and a cleared request log, so their counts cover
 * the move alone. The last test needs no manager and checks the announcement text directly.
 */
#include "JiraTestSupport.h"
#include "support/WaitUntil.h"

#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace tessarine::widgets::team::testing {
namespace {

// One issue for each of the three categories. Tests that need a variant copy one of these and
// change the copy, so the constants stay the same for all of them.
const IssueJson kTodo{QStringLiteral("ABC-1"), QStringLiteral("Write the docs"), QStringLiteral("To Do"),
                      QStringLiteral("new")};
const IssueJson kDoing{QStringLiteral("ABC-2"), QStringLiteral("Fix login"), QStringLiteral("In Progress"),
                       QStringLiteral("indeterminate")};
const IssueJson kDone{QStringLiteral("ABC-3"), QStringLiteral("Old work"), QStringLiteral("Done"),
                      QStringLiteral("done")};

// Keeps the list order, so the comparisons below also check the order in which the manager
// publishes issues.
QStringList keysOf(const QList<JiraIssueItem>& issues)
{
    QStringList keys;
    for (const JiraIssueItem& issue : issues)
        keys.append(issue.key);
    return keys;
}

TEST_F(JiraManagerTest, WithoutUsableSettingsNothingIsSentAndNoErrorShows)
{
    // A good refresh comes first so that there is something to lose: the list is filled and ABC-1
    // becomes the stored selection. Without it the empty results below would prove nothing.
    configure();
    serveMyself();
    serveSearch({kTodo});
    ASSERT_TRUE(refresh());
    ASSERT_EQ(manager.issues().size(), 1);
    // From here on the log must stay empty; the count at the end covers all three unusable setups
    // together.
    site.clearRequests();

    // Each step spoils one setting: a token of spaces, an empty email, a site that is no usable
    // address. The second and third call configure() first to undo the step before, so that a
    // single bad setting is enough to stop the refresh.
    for (const auto& change : QList<std::function<void()>>{[&] { store.setJiraApiToken(QStringLiteral("   ")); },
                                                           [&] {
                                                               configure();
                                                               jiraSettings::email.set(store, QString());
                                                           },
                                                           [&] {
                                                               configure();
                                                               jiraSettings::siteURL.set(store,
                                                                                         QStringLiteral("httpbin"));
                                                           }}) {
        change();
        EXPECT_FALSE(manager.isConfigured());
        // The refresh must still report that it ended, even though it has nothing to send; a
        // caller waiting for the callback would otherwise hang.
        ASSERT_TRUE(refresh());
        EXPECT_TRUE(manager.issues().isEmpty());
        EXPECT_EQ(manager.lastSearchTotal(), std::nullopt);
        EXPECT_EQ(manager.myAccountLabel(), std::nullopt);
        EXPECT_EQ(manager.lastError(), std::nullopt);
        EXPECT_FALSE(manager.isLoading());
    }
    EXPECT_EQ(site.requestCount(), 0);
    EXPECT_EQ(jiraSettings::selectedIssueKey.get(store), QStringLiteral("ABC-1"))
        << "a refresh that never ran kept the selection";
}

TEST_F(JiraManagerTest, RefreshFillsTheStateAndKeepsTheSelectionValid)
{
    configure();
    // The limit of 12 and the padded query are followed into the request body further down, where
    // the query must arrive trimmed. The stored key ABC-9 is in no reply, so the refresh has to
    // replace it.
    jiraSettings::maxIssues.set(store, 12);
    jiraSettings::jql.set(store, QStringLiteral(" project = ABC "));
    jiraSettings::selectedIssueKey.set(store, QStringLiteral("ABC-9"));
    serveMyself();
    // The reply claims 40 matches but carries four issues, which tells the reported total apart
    // from the size of the list.
    serveSearch(
        {kTodo, kDoing,
         IssueJson{QStringLiteral("ABC-4"), QStringLiteral("More"), QStringLiteral("To Do"), QStringLiteral("new")},
         kDone},
        40);

    // Two signals are expected for one refresh: loading goes on, then off.
    QSignalSpy loading(&manager, &JiraManager::isLoadingChanged);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(keysOf(manager.issues()), (QStringList{QStringLiteral("ABC-1"), QStringLiteral("ABC-2"),
                                                     QStringLiteral("ABC-4"), QStringLiteral("ABC-3")}));
    EXPECT_EQ(keysOf(manager.activeIssues()),
              (QStringList{QStringLiteral("ABC-1"), QStringLiteral("ABC-2"), QStringLiteral("ABC-4")}));
    // Two of the active issues are in "To Do", yet the name is listed once. "Done" is missing
    // because names are taken from active issues only.
    EXPECT_EQ(manager.activeStatusNames(), (QStringList{QStringLiteral("To Do"), QStringLiteral("In Progress")}));
    EXPECT_EQ(keysOf(manager.activeIssuesInStatus(QStringLiteral("To Do"))),
              (QStringList{QStringLiteral("ABC-1"), QStringLiteral("ABC-4")}));
    EXPECT_EQ(manager.lastSearchTotal(), 40);
    EXPECT_EQ(manager.myAccountLabel(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(manager.lastError(), std::nullopt);
    const auto sent = QJsonDocument::fromJson(site.requestsTo("/rest/api/3/search/jql").last().body).object();
    EXPECT_EQ(sent.value(QStringLiteral("jql")).toString(), QStringLiteral("project = ABC"));
    EXPECT_EQ(sent.value(QStringLiteral("maxResults")).toInt(), 12);
    // A stored key that is no longer active gives way to the first active issue.
    EXPECT_EQ(jiraSettings::selectedIssueKey.get(store), QStringLiteral("ABC-1"));
    // The counterpart of the stale key above: ABC-2 is active, so the next refresh must leave the
    // user's choice alone and not fall back to the first issue.
    jiraSettings::selectedIssueKey.set(store, QStringLiteral("ABC-2"));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(manager.selectedIssue()->key, QStringLiteral("ABC-2"));

    // Everything done, in any letter case: listed, but nothing active and no selection.
    IssueJson shouting = kDoing;
    shouting.category = QStringLiteral("DONE");
    serveSearch({shouting, kDone});
    ASSERT_TRUE(refresh());
    EXPECT_EQ(manager.issues().size(), 2);
    EXPECT_TRUE(manager.activeIssues().isEmpty());
    EXPECT_EQ(manager.selectedIssue(), std::nullopt);
    EXPECT_EQ(jiraSettings::selectedIssueKey.get(store), std::nullopt);
}

TEST_F(JiraManagerTest, AFailedRefreshEmptiesTheListButKeepsSelectionAndTransitions)
{
    configure();
    serveMyself();
    serveSearch({kTodo, kDoing});
    serveTransitions("ABC-2", {{QStringLiteral("31"), QStringLiteral("Review"), QStringLiteral("In Review"),
                                QStringLiteral("indeterminate")}});
    ASSERT_TRUE(refresh());
    jiraSettings::selectedIssueKey.set(store, QStringLiteral("ABC-2"));
    ASSERT_TRUE(awaitDone([&](auto done) { manager.loadTransitions(QStringLiteral("ABC-2"), done); }));
    // Taken before the failures, as the value both later comparisons measure against: neither a
    // failed search nor refused credentials may touch the loaded transitions.
    const auto transitions = manager.transitionsByIssue();
    ASSERT_EQ(transitions.value(QStringLiteral("ABC-2")).size(), 1);

    // The body is empty, so the message can name nothing but the status code.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::text("", 500));
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(manager.issues().isEmpty());
    EXPECT_EQ(manager.lastSearchTotal(), std::nullopt);
    EXPECT_EQ(manager.myAccountLabel(), QStringLiteral("Ada Lovelace")) << "set before the search failed";
    EXPECT_EQ(manager.lastError(), QStringLiteral("Jira request failed (500)."));
    EXPECT_EQ(jiraSettings::selectedIssueKey.get(store), QStringLiteral("ABC-2"));
    EXPECT_EQ(manager.transitionsByIssue(), transitions);

    // The account request now fails as well, and this time the label is cleared. Together with the
    // step before it this shows the order inside a refresh: account first, search second.
    site.route("GET", "/rest/api/3/myself", ScriptedResponse::json(R"({"errorMessages":["Unauthorized"]})", 401));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(manager.myAccountLabel(), std::nullopt);
    EXPECT_TRUE(manager.lastError()->startsWith(QStringLiteral("Jira rejected your credentials (401)")));
    EXPECT_EQ(manager.transitionsByIssue(), transitions);
}

TEST_F(JiraManagerTest, TheCloudIdIsCachedUntilAnySettingChanges)
{
    // The flag selects the scoped token, for which requests go through the gateway under a cloud
    // id. The gateway answers with ABC-1 and the site with ABC-2, so the key in the list tells
    // which of the two was asked.
    configure(true);
    site.route("GET", "/_edge/tenant_info", ScriptedResponse::json(R"({"cloudId":"cloud-1"})"));
    gateway.route("GET", "/ex/jira/cloud-1/rest/api/3/myself", ScriptedResponse::json(R"({"displayName":"Ada"})"));
    gateway.route("POST", "/ex/jira/cloud-1/rest/api/3/search/jql", ScriptedResponse::json(searchReply({kTodo})));
    serveMyself();
    serveSearch({kDoing});
    // Counts the lookups since the start of the test; the log is not cleared in between, so the
    // expected values run 1, 2, 3.
    auto tenantLookups = [&] { return site.requestsTo("/_edge/tenant_info").size(); };

    ASSERT_TRUE(refresh());
    ASSERT_TRUE(refresh());
    // Two refreshes, two searches through the gateway, but one lookup: the second refresh took the
    // cloud id from the cache.
    EXPECT_EQ(tenantLookups(), 1);
    EXPECT_EQ(manager.jiraScopedCloudIdCache(), (JiraCloudIdCache{kSiteHost, QStringLiteral("cloud-1")}));
    EXPECT_EQ(keysOf(manager.issues()), QStringList{QStringLiteral("ABC-1")});
    EXPECT_EQ(gateway.requestsTo("/ex/jira/cloud-1/rest/api/3/search/jql").size(), 2);
    EXPECT_FALSE(manager.jiraScopedCacheSettingsKey().contains(QStringLiteral("tok-123")));

    // Only the token changes while the site stays the same, and the id is still looked up again.
    // The cache therefore depends on more than the host it was read from.
    store.setJiraApiToken(QStringLiteral("tok-456"));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(tenantLookups(), 2);

    // Switching to the classic token must drop the cached id as well as stop using it. The refresh
    // after switching back then has to look the id up again, which brings the count to 3.
    jiraSettings::useScopedApiToken.set(store, false);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(manager.jiraScopedCloudIdCache(), std::nullopt);
    EXPECT_EQ(keysOf(manager.issues()), QStringList{QStringLiteral("ABC-2")})
        << "the classic token asks the site itself";

    jiraSettings::useScopedApiToken.set(store, true);
    // Without a cloud id there is no gateway address to search under, so the refresh ends with an
    // empty list and an error about the lookup.
    site.route("GET", "/_edge/tenant_info", ScriptedResponse::text("gone", 404));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(tenantLookups(), 3);
    EXPECT_TRUE(manager.issues().isEmpty());
    EXPECT_TRUE(manager.lastError()->startsWith(QStringLiteral("Could not read Cloud ID from your site (404).")));
}

// One refresh is in flight at a time. A second request with the same settings waits for the one
// running and sends nothing of its own; a request made after the settings changed takes over, and
// the late answer of the refresh it took over from is dropped.
TEST_F(JiraManagerTest, ARefreshInFlightIsJoinedOrTakenOver)
{
    configure();
    serveMyself();
    // The delay keeps the first refresh running while the second call is made.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(searchReply({kTodo})).after(200ms));
    QList<bool> loadingSeen;
    // Records the value at each signal and not just the number of signals, so that an on and off
    // per caller would show up as four entries.
    QObject::connect(&manager, &JiraManager::isLoadingChanged, [&] { loadingSeen.append(manager.isLoading()); });

    int finished = 0;
    manager.refreshJira([&] { ++finished; });
    manager.refreshJira([&] { ++finished; });
    // Both callbacks must run: the caller that joined is told about the end just like the one that
    // started the refresh.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(site.requestsTo("/rest/api/3/myself").size(), 1);
    EXPECT_EQ(site.requestsTo("/rest/api/3/search/jql").size(), 1);
    EXPECT_EQ(keysOf(manager.issues()), QStringList{QStringLiteral("ABC-1")});
    EXPECT_EQ(loadingSeen, (QList<bool>{true, false}));

    // The search under way was asked with the old query; its answer comes first but stands for nothing.
    site.clearRequests();
    // The first search is answered after 100 ms and the second after 400 ms, so the outdated reply
    // arrives while the new one is still awaited. It also holds two issues against one, which
    // makes it visible in the list if it were used.
    int searches = 0;
    site.route("POST", "/rest/api/3/search/jql", [&](const RecordedRequest&) {
        return ++searches == 1 ? ScriptedResponse::json(searchReply({kTodo, kDoing})).after(100ms)
                               : ScriptedResponse::json(searchReply({kDoing})).after(400ms);
    });
    // Created after the first half of the test, so it counts only what the two overlapping
    // refreshes publish.
    QSignalSpy published(&manager, &JiraManager::issuesChanged);
    finished = 0;
    manager.refreshJira([&] { ++finished; });
    // Waits for the account request and the search. Changing the query any earlier could mean that
    // the first search already goes out with the new one, and there would be no outdated answer to
    // drop.
    ASSERT_TRUE(site.waitForRequests(2));
    jiraSettings::jql.set(store, QStringLiteral("project = ABC"));
    manager.refreshJira([&] { ++finished; });
    // The refresh that was taken over must also call back, or its caller would wait forever.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(keysOf(manager.issues()), QStringList{QStringLiteral("ABC-2")});
    EXPECT_EQ(published.count(), 1) << "the answer to the old query was published";
    EXPECT_FALSE(manager.isLoading());
}

// Starts each move test with ABC-1 in To Do and ABC-2 in In Progress already loaded. A fatal
// failure in SetUp() makes GoogleTest skip the test body, so the tests can rely on that list.
class JiraMovesTest : public JiraManagerTest {
protected:
    void SetUp() override
    {
        configure();
        serveMyself();
        serveSearch({kTodo, kDoing});
        ASSERT_TRUE(refresh());
        // Leaves the requests of the first refresh out of the counts, so posts() and
        // waitForRequests() start from zero.
        site.clearRequests();
    }
    // Loading transitions and applying one use the same path and differ only in the method, so the
    // plain number of requests to it would count the loads too.
    int posts(const QByteArray& key) const
    {
        int count = 0;
        for (const RecordedRequest& r : site.requestsTo("/rest/api/3/issue/" + key + "/transitions"))
            count += r.method == "POST" ? 1 : 0;
        return count;
    }
    std::optional<QString> shownMessage() const { return messages.message(); }
};

TEST_F(JiraMovesTest, ApplyingATransitionPostsRefreshesAndAnnounces)
{
    // The delay leaves time to look at the manager between sending the move and Jira's answer.
    site.route("POST", "/rest/api/3/issue/ABC-1/transitions", ScriptedResponse::text("", 204).after(200ms));
    serveTransitions("ABC-1", {{QStringLiteral("21"), QStringLiteral("Start"), QStringLiteral("In Progress"),
                                QStringLiteral("indeterminate")}});
    // Fills the cache for ABC-1 so that its removal after the move can be seen at all.
    ASSERT_TRUE(awaitDone([&](auto done) { manager.loadTransitions(QStringLiteral("ABC-1"), done); }));
    IssueJson moved = kTodo;
    moved.status = QStringLiteral("In Progress");
    moved.category = QStringLiteral("indeterminate");
    // Scripts the list as it will be after the move. The manager does not see it until the refresh
    // that follows an accepted transition.
    serveSearch({moved, kDoing});

    bool done = false;
    manager.applyTransition(QStringLiteral("ABC-1"), QStringLiteral("21"), [&] { done = true; });
    EXPECT_TRUE(manager.movingIssueKeys().contains(QStringLiteral("ABC-1")));
    // The first request is the load of the transitions, the second the move itself. Once both have
    // arrived, the move is under way but unanswered.
    ASSERT_TRUE(site.waitForRequests(2));
    EXPECT_EQ(manager.issues().first().statusName, QStringLiteral("To Do")) << "nothing changes before Jira accepts";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    EXPECT_EQ(site.requestsTo("/rest/api/3/issue/ABC-1/transitions").last().body, R"({"transition":{"id":"21"}})");
    EXPECT_TRUE(manager.movingIssueKeys().isEmpty());
    EXPECT_FALSE(manager.transitionsByIssue().contains(QStringLiteral("ABC-1")));
    // The status in the text comes from the refreshed list, where ABC-1 is now In Progress, so the
    // message can only be built after the follow-up refresh.
    EXPECT_EQ(shownMessage(), QStringLiteral("ABC - ABC-1 — Write the docs → In Progress"));
    EXPECT_EQ(messages.sourceWidgetId(), QStringLiteral("jira"));

    // A failed follow-up refresh still announces, by key only.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::text("", 502));
    acceptTransitions("ABC-2");
    // The move itself is accepted and only the refresh after it fails. That leaves the list empty,
    // so there is no summary or status to show, and the error is that of the search.
    ASSERT_TRUE(
        awaitDone([&](auto done) { manager.applyTransition(QStringLiteral("ABC-2"), QStringLiteral("5"), done); }));
    EXPECT_EQ(shownMessage(), QStringLiteral("ABC-2 updated"));
    EXPECT_EQ(manager.lastError(), QStringLiteral("Jira request failed (502)."));

    // Now Jira refuses the move itself. Its own explanation becomes the error, and the key must
    // leave the moving set, or the issue could not be moved again.
    site.route("POST", "/rest/api/3/issue/ABC-2/transitions",
               ScriptedResponse::json(R"({"errorMessages":["Transition 5 is not valid"]})", 400));
    ASSERT_TRUE(
        awaitDone([&](auto done) { manager.applyTransition(QStringLiteral("ABC-2"), QStringLiteral("5"), done); }));
    EXPECT_EQ(manager.lastError(), QStringLiteral("Jira error (400): Transition 5 is not valid"));
    EXPECT_TRUE(manager.movingIssueKeys().isEmpty());
}

// A move clicked twice on a slow network posts one transition: the second request, made while the
// first runs, is refused by the manager and hears at once; another issue still moves beside it.
TEST_F(JiraMovesTest, AMoveAskedForTwiceWhileItRunsPostsOnce)
{
    struct Case {
        const char* action;
        std::function<void(JiraManager&, std::function<void()>)> fire;
    };
    // The three ways to start a move. The last two have to find a transition before they can post,
    // so the key must count as moving from the call onwards and not just from the POST.
    const QList<Case> cases{
        {"fired twice: JiraManager::applyTransition",
         [](JiraManager& m, auto done) { m.applyTransition(QStringLiteral("ABC-2"), QStringLiteral("31"), done); }},
        {"fired twice: JiraManager::moveForward",
         [](JiraManager& m, auto done) { m.moveForward(QStringLiteral("ABC-2"), done); }},
        {"fired twice: JiraManager::moveIssue",
         [](JiraManager& m, auto done) { m.moveIssue(QStringLiteral("ABC-2"), QStringLiteral("In Review"), done); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The log and the replies are set up anew in each round, so the counts below belong to one
        // entry point.
        site.clearRequests();
        serveTransitions("ABC-2", {{QStringLiteral("31"), std::nullopt, QStringLiteral("In Review"),
                                    QStringLiteral("indeterminate")}});
        // Long enough for ABC-1 to be moved from start to end while ABC-2 is still waiting for its
        // answer.
        site.route("POST", "/rest/api/3/issue/ABC-2/transitions", ScriptedResponse::text("", 204).after(300ms));
        acceptTransitions("ABC-1");
        int firstDone = 0;
        int secondDone = 0;
        c.fire(manager, [&] { ++firstDone; });
        c.fire(manager, [&] { ++secondDone; });
        // Checked before the event loop runs again, so the refused call must have invoked its
        // callback before it returned.
        EXPECT_EQ(secondDone, 1) << "turned away at once";
        ASSERT_TRUE(awaitDone([&](auto done) {
            manager.applyTransition(QStringLiteral("ABC-1"), QStringLiteral("41"), done);
        })) << "another issue is not held up";
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return firstDone == 1; }));
        EXPECT_EQ(posts("ABC-2"), 1);
        EXPECT_EQ(posts("ABC-1"), 1);
        // Once it has ended, the next request runs.
        site.clearRequests();
        // The scripted search still reports ABC-2 as In Progress, so "In Review" remains a valid
        // move and the request can be repeated. It posts only if the first move released its key.
        ASSERT_TRUE(awaitDone([&](auto done) { c.fire(manager, done); }));
        EXPECT_EQ(posts("ABC-2"), 1);
    }
}

TEST_F(JiraMovesTest, MovingForwardLoadsTransitionsWhenNoneAreCachedAndAppliesTheNextStage)
{
    // Sent in an order that does not match the stages. From In Progress, 11 leads back, and 31 is
    // nearer than 41 because In Review shares the issue's category and sorts after its status,
    // while Done lies one category further. Taking the first one sent would pick 11.
    serveTransitions(
        "ABC-2", {{QStringLiteral("11"), QStringLiteral("Back"), QStringLiteral("To Do"), QStringLiteral("new")},
                  {QStringLiteral("41"), QStringLiteral("Finish"), QStringLiteral("Done"), QStringLiteral("done")},
                  {QStringLiteral("31"), std::nullopt, QStringLiteral("In Review"), QStringLiteral("indeterminate")}});
    acceptTransitions("ABC-2");
    ASSERT_TRUE(awaitDone([&](auto done) { manager.moveForward(QStringLiteral("ABC-2"), done); }));
    EXPECT_EQ(site.requestsTo("/rest/api/3/issue/ABC-2/transitions").last().body, R"({"transition":{"id":"31"}})");
    EXPECT_FALSE(manager.transitionsByIssue().contains(QStringLiteral("ABC-2"))) << "gone after the move";

    // The done issue's workflow only leads back.
    serveTransitions(
        "ABC-1", {{QStringLiteral("1"), QStringLiteral("Reopen"), QStringLiteral("Backlog"), QStringLiteral("new")}});
    // ABC-1 is now listed in Backlog, the very status its one transition leads to, so no move is
    // ahead. The manager must report that and post nothing.
    IssueJson backlog = kTodo;
    backlog.status = QStringLiteral("Backlog");
    serveSearch({backlog});
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(awaitDone([&](auto done) { manager.moveForward(QStringLiteral("ABC-1"), done); }));
    EXPECT_EQ(manager.lastError(), QStringLiteral("No forward transition for ABC-1."));
    EXPECT_EQ(posts("ABC-1"), 0);
}

TEST_F(JiraMovesTest, MovingForwardWithoutTransitionsOrUnknownIssue)
{
    // The load fails with 500, but the error left behind is that of moveForward(), which found no
    // transitions to choose from.
    site.route("GET", "/rest/api/3/issue/ABC-1/transitions", ScriptedResponse::text("", 500));
    ASSERT_TRUE(awaitDone([&](auto done) { manager.moveForward(QStringLiteral("ABC-1"), done); }));
    EXPECT_EQ(manager.lastError(), QStringLiteral("No transitions available for ABC-1."));
    // value() gives an empty list both for a missing key and for an empty entry, so this accepts
    // either.
    EXPECT_TRUE(manager.transitionsByIssue().value(QStringLiteral("ABC-1")).isEmpty());
    EXPECT_TRUE(manager.loadingTransitionKeys().isEmpty());

    // A key the list does not hold: transitions load, then nothing else happens.
    serveTransitions("XYZ-1",
                     {{QStringLiteral("2"), QStringLiteral("Go"), QStringLiteral("Done"), QStringLiteral("done")}});
    ASSERT_TRUE(awaitDone([&](auto done) { manager.moveForward(QStringLiteral("XYZ-1"), done); }));
    // Still the text about ABC-1 from the step before, which shows that the move of the unknown
    // issue ended without setting or clearing an error.
    EXPECT_EQ(manager.lastError(), QStringLiteral("No transitions available for ABC-1."));
    EXPECT_EQ(manager.transitionsByIssue().value(QStringLiteral("XYZ-1")).size(), 1);
    EXPECT_EQ(posts("XYZ-1"), 0);
}

TEST_F(JiraMovesTest, MovingToAStatusFindsItsTransitionFresh)
{
    // Both targets equal "done" once letter case is ignored, so the choice between them is by
    // order: 41 was sent first and must win.
    serveTransitions("ABC-1",
                     {{QStringLiteral("41"), QStringLiteral("Finish"), QStringLiteral("Done"), QStringLiteral("done")},
                      {QStringLiteral("42"), QStringLiteral("Other"), QStringLiteral("done"), QStringLiteral("done")}});
    acceptTransitions("ABC-1");

    // Already there, in another letter case: nothing is asked of Jira and the old error stays.
    site.route("GET", "/rest/api/3/issue/ABC-2/transitions", ScriptedResponse::text("", 500));
    // Its only purpose is to leave an error behind: the load for ABC-2 fails, which gives the next
    // step something that must survive.
    ASSERT_TRUE(awaitDone([&](auto done) { manager.moveForward(QStringLiteral("ABC-2"), done); }));
    const auto earlierError = manager.lastError();
    ASSERT_TRUE(earlierError.has_value());
    site.clearRequests();
    ASSERT_TRUE(
        awaitDone([&](auto done) { manager.moveIssue(QStringLiteral("ABC-1"), QStringLiteral("to do"), done); }));
    EXPECT_EQ(site.requestCount(), 0);
    EXPECT_EQ(manager.lastError(), earlierError);

    // The status is quoted as it was passed, trailing space included, although matching ignores
    // the space around a name.
    ASSERT_TRUE(
        awaitDone([&](auto done) { manager.moveIssue(QStringLiteral("ABC-1"), QStringLiteral("Nowhere "), done); }));
    EXPECT_EQ(
        manager.lastError(),
        QStringLiteral("No workflow transition to “Nowhere ” for ABC-1. Open the issue in Jira to see allowed moves."));
    // A move that finds no transition must release its key too, or the next call for ABC-1 would
    // be turned away.
    EXPECT_TRUE(manager.movingIssueKeys().isEmpty());

    // "  DONE " matches after trimming and without regard to letter case. The count of one post
    // covers the steps since the log was cleared, so the two attempts before this one sent none.
    ASSERT_TRUE(
        awaitDone([&](auto done) { manager.moveIssue(QStringLiteral("ABC-1"), QStringLiteral("  DONE "), done); }));
    EXPECT_EQ(posts("ABC-1"), 1);
    EXPECT_EQ(site.requestsTo("/rest/api/3/issue/ABC-1/transitions").last().body, R"({"transition":{"id":"41"}})");
    EXPECT_EQ(manager.lastError(), std::nullopt);

    // A dropped text that is no loaded issue still goes to Jira, as one path segment.
    site.clearRequests();
    ASSERT_TRUE(
        awaitDone([&](auto done) { manager.moveIssue(QStringLiteral("A/../x"), QStringLiteral("Done"), done); }));
    // The slashes are percent-encoded, so the text stays a single segment and its ".." cannot lead
    // to another path. No reply is scripted for this address, hence the 404.
    EXPECT_EQ(site.lastRequest().path(), "/rest/api/3/issue/A%2F..%2Fx/transitions");
    EXPECT_EQ(manager.lastError(), QStringLiteral("Jira error (404): Not Found"));
}

TEST_F(JiraMovesTest, AChangedSelectionCancelsTheLoadItStarted)
{
    // The reply is held back for three seconds, so the load is still open when the token is
    // cancelled.
    site.route("GET", "/rest/api/3/issue/ABC-1/transitions", ScriptedResponse::json(transitionsReply({})).after(3s));
    auto token = std::make_shared<JiraCancellation>();
    bool done = false;
    manager.loadTransitions(
        QStringLiteral("ABC-1"), [&] { done = true; }, token);
    // Cancelling only makes sense for this test once the request is out; before that there would
    // be no load in progress to stop.
    ASSERT_TRUE(site.waitForRequests(1));
    EXPECT_TRUE(manager.loadingTransitionKeys().contains(QStringLiteral("ABC-1")));
    token->cancel();
    // A cancelled load must still call back, and it must also clear its loading mark.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    EXPECT_TRUE(manager.loadingTransitionKeys().isEmpty());
    // An entry for the key exists even after the cancelled load, so a present key does not mean
    // that Jira has answered.
    EXPECT_TRUE(manager.transitionsByIssue().contains(QStringLiteral("ABC-1")));
}

TEST_F(JiraMovesTest, LinksOpenOnTheUsersSite)
{
    // The space in the key must be encoded as %20 in the link.
    manager.openJiraIssue(QStringLiteral("ABC 1"));
    manager.openJiraSite();
    // Without a site there is no address to build a link from. The four calls leave three links:
    // the two made after this line add the product page once between them.
    jiraSettings::siteURL.set(store, QString());
    manager.openJiraIssue(QStringLiteral("ABC-1"));
    manager.openJiraSite();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://acme.atlassian.net/browse/ABC%201")),
                                   QUrl(QStringLiteral("https://acme.atlassian.net")), JiraConnection().productPage}));
}

TEST(JiraMoveAnnouncement, TitlesAreCutByWhatTheUserSees)
{
    // The status is "Done" in all cases, so the expected texts differ only in the project, key and
    // summary.
    auto issue = [](const QString& key, const QString& summary) {
        return JiraIssueItem{key, summary, QStringLiteral("Done"), QStringLiteral("done"), std::nullopt};
    };
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one flag, two code points, four UTF-16 units
    struct Case {
        JiraIssueItem issue;
        QString expected;
    };
    // A summary of 42 characters is shown whole; one of 43 is cut to 39 and an ellipsis, 40 in
    // all. The flag case applies the same numbers to what is seen: 43 flags are 172 UTF-16 units,
    // and 39 whole flags must remain, none of them split. The text "(no summary)" is left out
    // together with its dash, and a key without a hyphen appears both as project and as key.
    const QList<Case> cases = {
        {issue(QStringLiteral("ABC-1"), QString(42, u'a')),
         QStringLiteral("ABC - ABC-1 — ") + QString(42, u'a') + QStringLiteral(" → Done")},
        {issue(QStringLiteral("ABC-1"), QString(43, u'a')),
         QStringLiteral("ABC - ABC-1 — ") + QString(39, u'a') + QStringLiteral("… → Done")},
        {issue(QStringLiteral("ABC-1"), flag.repeated(43)),
         QStringLiteral("ABC - ABC-1 — ") + flag.repeated(39) + QStringLiteral("… → Done")},
        {issue(QStringLiteral("ABC-1"), QStringLiteral("(no summary)")), QStringLiteral("ABC - ABC-1 → Done")},
        {issue(QStringLiteral("SOLO"), QStringLiteral("  Tidy  ")), QStringLiteral("SOLO - SOLO — Tidy → Done")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jiraMoveAnnouncement(c.issue.key, &c.issue), c.expected);
    // A null issue is allowed and stands for a key that is not in the list; the announcement then
    // falls back to the key.
    EXPECT_EQ(jiraMoveAnnouncement(QStringLiteral("ABC-7"), nullptr), QStringLiteral("ABC-7 updated"));
}

} // namespace
} // namespace tessarine::widgets::team::testing
