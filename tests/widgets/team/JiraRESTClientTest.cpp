/*
 * Checks the Jira client from plain text helpers up to whole HTTP exchanges. The first groups of
 * tests call free functions and compare values without a server. The tests on the fixture script
 * replies on a local server, start a call on a freshly built client, wait for its callback, and
 * then inspect both the result and the request the server recorded. Routes and recorded requests
 * carry over between steps of one test, so a step that swaps a reply or counts requests depends on
 * the steps before it. Retry waits pass only when the test advances `timers` by hand.
 */
#include "JiraTestSupport.h"

#include "widgets/team/JiraRESTClient.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>

using namespace std::chrono_literals;

namespace tessarine::widgets::team::testing {
namespace {

// Encoded here from the plain email and token instead of through jiraBasicAuthHeader, so the test
// of that helper compares against an independently built value.
const QString kBasicAdaToken =
    QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("ada@example.com:tok-123").toBase64());

TEST(JiraSiteHelpers, CanonicalSiteKeepsOnlyTheHostOverHttps)
{
    struct Case {
        QString typed;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("acme.atlassian.net/"), QStringLiteral("https://acme.atlassian.net")},
        {QStringLiteral("  acme.atlassian.net\n"), QStringLiteral("https://acme.atlassian.net")},
        {QStringLiteral("http://acme.atlassian.net:8080/jira/browse?x=1"),
         QStringLiteral("https://acme.atlassian.net")},
        {QStringLiteral("https://me:pw@acme.atlassian.net/"), QStringLiteral("https://acme.atlassian.net")},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        // Begins with "http" without a scheme, so none is added and there is no host.
        {QStringLiteral("httpbin.atlassian.net"), std::nullopt},
        {QStringLiteral("acme atlassian net"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(canonicalJiraSite(c.typed), c.expected);
    }
    // The key is the lower-cased host, so two spellings of one site share it. Text that is not a
    // URL still gets a key, namely the whole text in lower case.
    EXPECT_EQ(jiraSiteHostKey(QStringLiteral("https://ACME.atlassian.net")), QStringLiteral("acme.atlassian.net"));
    EXPECT_EQ(jiraSiteHostKey(QStringLiteral("Not A URL")), QStringLiteral("not a url"));
}

TEST(JiraSiteHelpers, CredentialsAndTheCacheKey)
{
    // Whitespace around both parts has to go before encoding: a newline pasted along with the
    // token would otherwise become part of the Base64 text and change the credentials.
    EXPECT_EQ(jiraBasicAuthHeader(QStringLiteral(" ada@example.com\n"), QStringLiteral("\ttok-123 ")).value(),
              kBasicAdaToken);
    // A part that is blank after trimming counts as missing. One blank part is enough for the
    // error, and the text is the same whichever part it is.
    for (const auto& [email, token] :
         QList<std::pair<QString, QString>>{{QStringLiteral("  "), QStringLiteral("tok")},
                                            {QStringLiteral("a@b"), QStringLiteral(" \n")}}) {
        const auto header = jiraBasicAuthHeader(email, token);
        ASSERT_FALSE(header.has_value());
        EXPECT_EQ(header.error().description(),
                  QStringLiteral("Add your Jira site URL, email, and API token in Settings."));
    }
    EXPECT_TRUE(isJiraConfigured(QStringLiteral("acme.atlassian.net"), QStringLiteral("a@b"), QStringLiteral("t")));
    // The site must yield a host as well as be filled in: "httpbin" fails for the same reason as
    // "httpbin.atlassian.net" in the canonical site cases. The next check fails on its blank
    // token.
    EXPECT_FALSE(isJiraConfigured(QStringLiteral("httpbin"), QStringLiteral("a@b"), QStringLiteral("t")));
    EXPECT_FALSE(isJiraConfigured(QStringLiteral("acme"), QStringLiteral("a@b"), QStringLiteral(" ")));

    const QString token = QStringLiteral("very-secret-token");
    // Only the last argument differs between these two keys, so a value stored under one setting
    // is not found under the other.
    const QString off = jiraScopedCacheKey(QStringLiteral("acme"), QStringLiteral("a@b"), token, false);
    const QString on = jiraScopedCacheKey(QStringLiteral("acme"), QStringLiteral("a@b"), token, true);
    EXPECT_NE(off, on);
    // Equal inputs must repeat the key, or a stored value could not be found again. One extra
    // character on the token must change it, or a value stored for the old token would be found
    // with the new one.
    EXPECT_EQ(on, jiraScopedCacheKey(QStringLiteral("acme"), QStringLiteral("a@b"), token, true));
    EXPECT_NE(on, jiraScopedCacheKey(QStringLiteral("acme"), QStringLiteral("a@b"), token + u'x', true));
    // A digest, never the token.
    EXPECT_FALSE(on.contains(token));
    EXPECT_EQ(on.size(), 64);
}

TEST(JiraSiteHelpers, LinksThatAreOpenedStayOnTheSite)
{
    const JiraConnection connection;
    // The typed "/x" is dropped and the root of the site is opened. A blank site opens the
    // connection's product page instead.
    EXPECT_EQ(jiraSiteURLToOpen(QStringLiteral("acme.atlassian.net/x"), connection),
              QUrl(QStringLiteral("https://acme.atlassian.net")));
    EXPECT_EQ(jiraSiteURLToOpen(QStringLiteral(" "), connection), connection.productPage);

    EXPECT_EQ(jiraIssueURL(QStringLiteral("acme.atlassian.net"), QStringLiteral("ABC-12"))->toString(),
              QStringLiteral("https://acme.atlassian.net/browse/ABC-12"));
    // A key with a space, or characters that would start a query or fragment, stays in the path.
    const QUrl odd = *jiraIssueURL(QStringLiteral("acme.atlassian.net"), QStringLiteral("AB C?x=1#frag"));
    EXPECT_EQ(odd.host(), kSiteHost);
    // QUrl::path() returns the decoded path, so the space, `?` and `#` show up here as plain
    // characters. The next two checks prove they were encoded in the URL, since a raw `?` or `#`
    // would have started a query or a fragment.
    EXPECT_EQ(odd.path(), QStringLiteral("/browse/AB C?x=1#frag"));
    EXPECT_FALSE(odd.hasQuery());
    EXPECT_FALSE(odd.hasFragment());
    EXPECT_FALSE(jiraIssueURL(QString(), QStringLiteral("ABC-1")));
    // As a path segment ".." means the parent of /browse/, so the link would leave the issue
    // pages. No URL is returned for it, just as for a blank site.
    EXPECT_FALSE(jiraIssueURL(QStringLiteral("acme.atlassian.net"), QStringLiteral("..")));
}

TEST(JiraSiteHelpers, OverridesFromTheEnvironmentRefusePlainHttpElsewhere)
{
    // Both variables have to be set before fromEnvironment() reads them. One names a loopback
    // address over http and is accepted; the other names a remote host over http and is ignored.
    const tessarine::testing::EnvGuard site("TESSARINE_JIRA_URL", "http://127.0.0.1:9/");
    const tessarine::testing::EnvGuard gateway("TESSARINE_JIRA_GATEWAY_URL", "http://gateway.example.com");
    const JiraConnection connection = JiraConnection::fromEnvironment();
    ASSERT_TRUE(connection.siteOrigin.has_value());
    // Scheme, host and port come from the override and the path from the original URL. The
    // trailing slash of the override does not produce a double slash before "rest".
    EXPECT_EQ(connection.onSite(QUrl(QStringLiteral("https://acme.atlassian.net/rest/api/3/myself"))),
              QUrl(QStringLiteral("http://127.0.0.1:9/rest/api/3/myself")));
    // A refused override leaves the built-in gateway in place, the same one a default-constructed
    // connection has.
    EXPECT_EQ(connection.gateway, JiraConnection().gateway) << "credentials would cross the network in the clear";
}

TEST(JiraErrorTexts, EachErrorHasItsText)
{
    // A message gives "Jira error (status): message". An empty message and an absent one both give
    // "Jira request failed (status).", and a status of -1 is printed like any other.
    EXPECT_EQ(JiraError::http(404, QStringLiteral("Issue does not exist")).description(),
              QStringLiteral("Jira error (404): Issue does not exist"));
    EXPECT_EQ(JiraError::http(500, QString()).description(), QStringLiteral("Jira request failed (500)."));
    EXPECT_EQ(JiraError::http(-1, std::nullopt).description(), QStringLiteral("Jira request failed (-1)."));
    EXPECT_EQ(JiraError::scopedResolveFailed(std::nullopt).description(),
              QStringLiteral("Could not resolve your Jira cloud for a scoped API token."));
    EXPECT_EQ(JiraError::invalidURL().description(), QStringLiteral("Invalid Jira site URL."));
    // A platform error mentioning Unauthorized reads as a credentials problem; Jira's own 401 says the
    // token was refused, whatever page came with it; other statuses keep Jira's message.
    const QString credentials =
        QStringLiteral("Jira rejected your credentials. Check the site URL, email, and API token.");
    EXPECT_EQ(
        jiraFriendlyErrorMessage(JiraError::transport(QStringLiteral("Host requires authentication: Unauthorized"))),
        credentials);
    // Transport errors are recognised by their text, and here "status 401" is enough without the
    // word Unauthorized. An error made by http(401) gets the longer text below, which also names
    // the status and Settings.
    EXPECT_EQ(jiraFriendlyErrorMessage(JiraError::transport(QStringLiteral("status 401"))), credentials);
    EXPECT_EQ(jiraFriendlyErrorMessage(JiraError::http(401, QStringLiteral("Unauthorized"))),
              QStringLiteral("Jira rejected your credentials (401): the API token may have expired or been revoked. "
                             "Check the site URL, email, and API token in Settings."));
    EXPECT_EQ(jiraFriendlyErrorMessage(JiraError::http(403, QStringLiteral("Forbidden"))),
              QStringLiteral("Jira error (403): Forbidden"));
}

// Shared calls for the tests below. Both kinds of client carry the same credentials and connection
// and differ only in their root: the site itself, or the gateway with a cloud ID.
class JiraRESTClientTest : public JiraServerTest {
protected:
    JiraRESTClient direct() const
    {
        // The method is const, which makes the fixture's `http` const here, while the client is
        // given a mutable HttpClient. Test bodies are not const and can pass `http` as it is.
        return JiraRESTClient(JiraRESTClient::Root::direct(QStringLiteral("https://acme.atlassian.net")),
                              kBasicAdaToken, const_cast<platform::HttpClient&>(http), connection());
    }
    JiraRESTClient scoped() const
    {
        return JiraRESTClient(JiraRESTClient::Root::scoped(QStringLiteral("cloud-1")), kBasicAdaToken,
                              const_cast<platform::HttpClient&>(http), connection());
    }
    // The result has two layers: the outer optional says whether there is a result at all, the
    // inner JiraResult whether the request succeeded. Tests that expect an error check both before
    // reading it.
    std::optional<JiraResult<QString>> myselfOf(const JiraRESTClient& client)
    {
        return awaitResult<QString>([&](auto done) { client.myself(nullptr, done); });
    }
    std::optional<JiraResult<JiraSearchResult>> search(const QString& jql = QStringLiteral("project = ABC"),
                                                       qint64 max = 25)
    {
        // The client is a temporary that is destroyed as soon as this statement ends, usually
        // before the reply arrives. A request in flight must therefore not rely on the client
        // object that started it.
        return awaitResult<JiraSearchResult>([&](auto done) { direct().searchIssues(jql, max, nullptr, done); });
    }
    std::optional<JiraResult<QString>> resolve()
    {
        return awaitResult<QString>([&](auto done) {
            // The lookup is a free function that takes no credentials, because it runs before a
            // scoped client can be built: its result is the cloud ID that Root::scoped needs. The
            // trailing slash on the site must not end up in the request path.
            resolveJiraCloudId(http, connection(), QStringLiteral("https://acme.atlassian.net/"), nullptr, done);
        });
    }
};

TEST_F(JiraRESTClientTest, BothRootsSendMethodPathHeadersAndBody)
{
    serveMyself();
    // The gateway answers with a different name than the site, so the value returned shows which
    // server was asked. The padding around it checks trimming.
    gateway.route("GET", "/ex/jira/cloud-1/rest/api/3/myself", ScriptedResponse::json(R"({"displayName":"  Grace "})"));
    serveSearch({{QStringLiteral("ABC-1")}});
    serveTransitions("ABC-1", {});
    acceptTransitions("ABC-1");

    EXPECT_EQ(myselfOf(direct())->value(), QStringLiteral("Ada Lovelace"));
    const RecordedRequest me = site.lastRequest();
    EXPECT_EQ(me.method, "GET");
    EXPECT_EQ(me.target, "/rest/api/3/myself");
    // The Host header must name the real site even though a local server answers the request.
    EXPECT_EQ(me.header("Host"), kSiteHost.toLatin1());
    EXPECT_EQ(me.header("Authorization"), kBasicAdaToken.toLatin1());
    EXPECT_EQ(me.header("Accept"), "application/json");
    EXPECT_FALSE(me.hasHeader("Content-Type"));

    EXPECT_EQ(myselfOf(scoped())->value(), QStringLiteral("Grace"));
    EXPECT_EQ(gateway.lastRequest().header("Host"), kGatewayHost.toLatin1());
    EXPECT_EQ(gateway.lastRequest().header("Authorization"), kBasicAdaToken.toLatin1());
    // The path is given without a leading slash and is appended to the root, which for a scoped
    // client already holds /ex/jira/ and the cloud ID.
    EXPECT_EQ(scoped().jiraURL(QStringLiteral("rest/api/3/myself"))->toString(),
              QStringLiteral("https://api.atlassian.com/ex/jira/cloud-1/rest/api/3/myself"));

    ASSERT_TRUE(search(QStringLiteral("assignee = currentUser()"), 30)->has_value());
    const RecordedRequest query = site.lastRequest();
    EXPECT_EQ(query.method, "POST");
    EXPECT_EQ(query.target, "/rest/api/3/search/jql");
    EXPECT_EQ(query.header("Content-Type"), "application/json; charset=utf-8");
    // Parsed objects are compared, so the order of keys and the spacing do not matter. The limit
    // of 30 must arrive as maxResults. The raw string needs the `json` delimiter because
    // `currentUser()"` contains the `)"` that would end a plain one.
    EXPECT_EQ(
        QJsonDocument::fromJson(query.body).object(),
        QJsonDocument::fromJson(
            R"json({"jql":"assignee = currentUser()","maxResults":30,"fields":["summary","status","issuetype"]})json")
            .object());

    ASSERT_TRUE(awaitResult<QList<JiraTransitionDTO>>([&](auto done) {
                    direct().fetchTransitions(QStringLiteral("ABC-1"), nullptr, done);
                })->has_value());
    EXPECT_EQ(site.lastRequest().target, "/rest/api/3/issue/ABC-1/transitions?expand=transitions.fields");
    ASSERT_TRUE(awaitResult<void>([&](auto done) {
                    direct().postTransition(QStringLiteral("ABC-1"), QStringLiteral("31"), nullptr, done);
                })->has_value());
    EXPECT_EQ(site.lastRequest().method, "POST");
    // Unlike the search body, this one is compared byte for byte, so it must be compact JSON with
    // the transition id sent as a string.
    EXPECT_EQ(site.lastRequest().body, R"({"transition":{"id":"31"}})");
}

TEST_F(JiraRESTClientTest, AnIssueKeyIsOneEncodedPathSegment)
{
    // The route accepts every request, so a wrongly encoded path still gets a reply and shows up
    // in the path comparison instead of as an unmatched route.
    site.route([](const RecordedRequest&) { return true; },
               [](const RecordedRequest&) { return ScriptedResponse::json(R"({"transitions":[]})"); });
    struct Case {
        QString key;
        QByteArray path;
    };
    // The slashes in "A/../x" become %2F, so its ".." is no longer a segment of its own and cannot
    // shorten the path. A literal `%` must become %25, or a decoder would take it for the start of
    // an escape.
    const QList<Case> cases = {
        {QStringLiteral("A/../x"), "/rest/api/3/issue/A%2F..%2Fx/transitions"},
        {QStringLiteral("AB 12"), "/rest/api/3/issue/AB%2012/transitions"},
        {QStringLiteral("X?y#z%"), "/rest/api/3/issue/X%3Fy%23z%25/transitions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ASSERT_TRUE(awaitResult<QList<JiraTransitionDTO>>([&](auto done) {
                        direct().fetchTransitions(c.key, nullptr, done);
                    })->has_value());
        EXPECT_EQ(site.lastRequest().path(), c.path);
        EXPECT_EQ(site.lastRequest().query(), "expand=transitions.fields");
    }
    // Encoding cannot help these keys: an empty one leaves an empty segment, and "." and ".."
    // contain nothing to escape but still act as path steps. They must fail through the callback
    // with invalidURL, and the unchanged request count proves that nothing was sent.
    const int sent = site.requestCount();
    for (const QString& key : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        const auto refused =
            awaitResult<void>([&](auto done) { direct().postTransition(key, QStringLiteral("1"), nullptr, done); });
        ASSERT_TRUE(refused.has_value());
        ASSERT_FALSE(refused->has_value());
        EXPECT_EQ(refused->error().kind, JiraError::Kind::invalidURL);
    }
    EXPECT_EQ(site.requestCount(), sent);
}

TEST_F(JiraRESTClientTest, SearchRepliesBecomeIssueItems)
{
    // The three issues go from complete to sparse: all fields present, then a blank summary with a
    // null status, then no summary with an empty category and an empty issue type.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(R"({"issues":[
        {"key":"ABC-1","fields":{"summary":"  Fix the login \n","status":{"name":"In Progress","statusCategory":{"key":"indeterminate"}},"issuetype":{"name":"Bug"}}},
        {"key":"ABC-2","fields":{"summary":"   ","status":null}},
        {"key":"ABC-3","fields":{"status":{"name":"Odd","statusCategory":{}},"issuetype":{}}}
    ],"nextPageToken":"next"})"));
    const auto result = search();
    ASSERT_TRUE(result && result->has_value());
    // Text is trimmed, and a blank or missing summary becomes "(no summary)". A null status reads
    // "Unknown", while a category or type without its inner value stays nullopt, so it can be told
    // apart from a real value.
    const QList<JiraIssueItem> expected = {
        {QStringLiteral("ABC-1"), QStringLiteral("Fix the login"), QStringLiteral("In Progress"),
         QStringLiteral("indeterminate"), QStringLiteral("Bug")},
        {QStringLiteral("ABC-2"), QStringLiteral("(no summary)"), QStringLiteral("Unknown"), std::nullopt,
         std::nullopt},
        {QStringLiteral("ABC-3"), QStringLiteral("(no summary)"), QStringLiteral("Odd"), std::nullopt, std::nullopt},
    };
    EXPECT_EQ((*result)->issues, expected);
    EXPECT_EQ((*result)->total, 3) << "without a total the number of items counts";

    // The server's total wins over the item count: no "issues" but a total of 7 gives an empty
    // list and 7. With neither field, the count of zero items is used.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(R"({"total":7})"));
    const auto empty = search();
    ASSERT_TRUE(empty && empty->has_value());
    EXPECT_TRUE((*empty)->issues.isEmpty());
    EXPECT_EQ((*empty)->total, 7);
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json("{}"));
    EXPECT_EQ(search()->value().total, 0);
}

TEST_F(JiraRESTClientTest, UndecodableRepliesFailWithThePlatformsText)
{
    const QString text = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
    // Each body breaks the expected shape in its own way: not JSON, an issue without a key, a
    // total given as a string, a status object without a name, and an array at the top level. A
    // null or absent status is accepted, but one that is present must have a name. One bad issue
    // fails the whole reply.
    for (const QByteArray& body :
         {QByteArray("<html>maintenance</html>"), QByteArray(R"({"issues":[{"fields":{}}]})"),
          QByteArray(R"({"total":"5"})"), QByteArray(R"({"issues":[{"key":"A-1","fields":{"status":{}}}]})"),
          QByteArray("[]")}) {
        SCOPED_TRACE(body.toStdString());
        site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(body));
        const auto result = search();
        ASSERT_TRUE(result && !result->has_value());
        EXPECT_EQ(result->error().kind, JiraError::Kind::decoding);
        EXPECT_EQ(jiraFriendlyErrorMessage(result->error()), text);
    }
    // The account lookup is more lenient than the search. It takes the trimmed display name, then
    // the trimmed email address, and with neither it still succeeds with "Connected".
    serveMyself("{}");
    EXPECT_EQ(myselfOf(direct())->value(), QStringLiteral("Connected"));
    serveMyself(R"({"displayName":" ","emailAddress":" ada@example.com "})");
    EXPECT_EQ(myselfOf(direct())->value(), QStringLiteral("ada@example.com"));
}

TEST_F(JiraRESTClientTest, ErrorBodiesGiveTheMessage)
{
    struct Case {
        int status;
        QByteArray body;
        QString expected;
    };
    // The expected texts are those shown to the user, after jiraFriendlyErrorMessage. The list
    // with a blank first message gives only the status, although its second message has text, and
    // the 401 replaces Jira's own message with the advice about the token.
    const QList<Case> cases = {
        {500, "", QStringLiteral("Jira request failed (500).")},
        {404, R"({"errorMessages":["Issue does not exist"],"errors":{}})",
         QStringLiteral("Jira error (404): Issue does not exist")},
        // JSON of another shape (plain strings under "errors" included) is not shown as it stands.
        {400, R"({"errorMessages":["",  "second"]})", QStringLiteral("Jira request failed (400).")},
        {400, R"({"errorMessages":[],"errors":{"jql":"bad"}})", QStringLiteral("Jira request failed (400).")},
        // A short plain answer is quoted; a page is not.
        {400, "JQL query is too long", QStringLiteral("Jira error (400): JQL query is too long")},
        {400, "<html><body>Bad request</body></html>", QStringLiteral("Jira request failed (400).")},
        {401, R"({"errorMessages":["Client must be authenticated"]})",
         QStringLiteral("Jira rejected your credentials (401): the API token may have expired or been revoked. "
                        "Check the site URL, email, and API token in Settings.")},
        {503, "\xff\xfe", QStringLiteral("Jira request failed (503).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The same method and path are registered on every pass, so each case depends on the new
        // reply taking the place of the previous one.
        site.route("GET", "/rest/api/3/myself", ScriptedResponse::json(c.body, c.status));
        const auto result = myselfOf(direct());
        ASSERT_TRUE(result && !result->has_value());
        EXPECT_EQ(result->error().kind, JiraError::Kind::http);
        EXPECT_EQ(result->error().status, c.status);
        EXPECT_EQ(jiraFriendlyErrorMessage(result->error()), c.expected);
    }
}

TEST_F(JiraRESTClientTest, TooManyRequestsWaitsOnTheClockAndGivesUpAfterFiveResends)
{
    // The first wait asks for 120 seconds and is cut to 60. The second, "2.5", is read as a
    // fraction and becomes 2500 ms. The third reply succeeds, so the caller sees one result and
    // neither of the 429s.
    site.routeSequence("GET", "/rest/api/3/myself",
                       {ScriptedResponse::json("{}", 429).header("Retry-After", "120"),
                        ScriptedResponse::json("{}", 429).header("Retry-After", "2.5"),
                        ScriptedResponse::json(R"({"displayName":"Ada"})")});
    std::optional<JiraResult<QString>> result;
    direct().myself(nullptr, [&](const JiraResult<QString>& r) { result = r; });
    // The reply arrives over a real connection, so the test must wait until the retry timer
    // exists. Advancing the clock earlier would pass no timer, and the retry would then be set
    // from the later time.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return timers.pendingCount() == 1; }));
    EXPECT_EQ(timers.requestedDelays().last(), 60s);
    timers.advance(60s);
    // The request count is checked too, so that the pending timer is known to belong to the second
    // 429 and not to the first.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return timers.pendingCount() == 1 && site.requestCount() == 2; }));
    EXPECT_EQ(timers.requestedDelays().last(), 2500ms);
    timers.advance(2500ms);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value(), QStringLiteral("Ada"));

    // No header, a date, or a server that never stops: the 429 is an ordinary failure.
    for (const QByteArray& retryAfter :
         {QByteArray(), QByteArray("Wed, 21 Oct 2026 07:28:00 GMT"), QByteArray("inf")}) {
        // Clearing the record on each pass lets the count of 1 below show that this 429 was not
        // sent again.
        site.clearRequests();
        ScriptedResponse busy = ScriptedResponse::json("", 429);
        // The empty entry stands for a reply that has no Retry-After header at all.
        if (!retryAfter.isEmpty())
            busy.header("Retry-After", retryAfter);
        site.route("GET", "/rest/api/3/myself", busy);
        const auto failed = myselfOf(direct());
        ASSERT_TRUE(failed && !failed->has_value());
        EXPECT_EQ(jiraFriendlyErrorMessage(failed->error()), QStringLiteral("Jira request failed (429)."));
        EXPECT_EQ(site.requestCount(), 1);
    }
    site.clearRequests();
    // Zero is a valid wait, unlike the values above, so the client does resend, and only its own
    // limit can end the exchange.
    site.route("GET", "/rest/api/3/myself", ScriptedResponse::json("", 429).header("Retry-After", "0"));
    result.reset();
    direct().myself(nullptr, [&](const JiraResult<QString>& r) { result = r; });
    // Each pass waits for either the next retry timer or the final result, then fires the timer
    // that is due without moving the clock. If neither turns up, waitUntil returns false, the loop
    // ends and the assertion below reports it.
    while (!result && tessarine::testing::waitUntil([&] { return result.has_value() || timers.pendingCount() > 0; }))
        timers.advance(0ms);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->error().status, 429);
    // One original request plus five resends makes six.
    EXPECT_EQ(site.requestCount(), 6);
}

TEST_F(JiraRESTClientTest, TimeoutAndRefusedCrossOriginRedirectAreTransportErrors)
{
    JiraConnection quick = connection();
    // The limit of 200 ms is far below the 3 second delay of the reply, so the request must give
    // up first. The client is built by hand because direct() would use the unchanged connection.
    quick.requestTimeout = 200ms;
    site.route("GET", "/rest/api/3/myself", ScriptedResponse::json("{}").after(3s));
    const JiraRESTClient slowClient(JiraRESTClient::Root::direct(QStringLiteral("https://acme.atlassian.net")),
                                    kBasicAdaToken, http, quick);
    const auto slow = myselfOf(slowClient);
    ASSERT_TRUE(slow && !slow->has_value());
    EXPECT_EQ(slow->error().kind, JiraError::Kind::transport);
    EXPECT_EQ(jiraFriendlyErrorMessage(slow->error()), QStringLiteral("The request timed out."));

    LoopbackHttpServer elsewhere;
    // The other host is mapped to a running server so that a followed redirect would really arrive
    // and be counted. Without the mapping, the request could fail just because the host was not
    // found, and the test would prove nothing.
    http.setHostOverride(QStringLiteral("evil.example"), elsewhere.baseUrl());
    elsewhere.route("*", "/steal", ScriptedResponse::json(R"({"displayName":"stolen"})"));
    site.redirect("GET", "/rest/api/3/myself", QUrl(QStringLiteral("https://evil.example/steal")));
    const auto redirected = myselfOf(direct());
    ASSERT_TRUE(redirected && !redirected->has_value());
    // The refused redirect is reported as a transport error, not as an HTTP error carrying the
    // redirect's status.
    EXPECT_EQ(redirected->error().kind, JiraError::Kind::transport);
    EXPECT_EQ(elsewhere.requestCount(), 0) << "the credentials followed the redirect";
}

TEST_F(JiraRESTClientTest, TenantLookupSendsNoCredentialsAndReportsEachFailure)
{
    // The padding around the ID must be trimmed, since the ID becomes a segment of the gateway
    // path.
    site.route("GET", "/_edge/tenant_info", ScriptedResponse::json(R"({"cloudId":"  c-42 \n"})"));
    EXPECT_EQ(resolve()->value(), QStringLiteral("c-42"));
    const RecordedRequest lookup = site.lastRequest();
    EXPECT_EQ(lookup.target, "/_edge/tenant_info");
    EXPECT_EQ(lookup.header("Accept"), "application/json");
    EXPECT_FALSE(lookup.hasHeader("Authorization"));

    struct Case {
        ScriptedResponse reply;
        QString expected;
    };
    // A blank cloudId has its own message, while a reply without that field counts as undecodable.
    // For a 404 the body is ignored and the text points to the Site URL. Other statuses add what
    // the site said, either the plain text, as with 503, or the entry from errorMessages, as with
    // 403.
    const QList<Case> cases = {
        {ScriptedResponse::json(R"({"cloudId":"  "})"), QStringLiteral("Site returned an empty Cloud ID.")},
        {ScriptedResponse::text("nothing here", 404),
         QStringLiteral(
             "Could not read Cloud ID from your site (404). Check the Site URL (e.g. https://your-company.atlassian.net).")},
        {ScriptedResponse::text("Service down", 503), QStringLiteral("Could not resolve Cloud ID (503). Service down")},
        {ScriptedResponse::json(R"({"errorMessages":["Site suspended"]})", 403),
         QStringLiteral("Could not resolve Cloud ID (403). Site suspended")},
        {ScriptedResponse::json(R"({"cloud":"x"})"),
         QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        site.route("GET", "/_edge/tenant_info", c.reply);
        const auto result = resolve();
        ASSERT_TRUE(result && !result->has_value());
        // These messages must come through jiraFriendlyErrorMessage unchanged; even the 403 keeps
        // its Cloud ID wording and is not turned into the credentials text.
        EXPECT_EQ(jiraFriendlyErrorMessage(result->error()), c.expected);
    }
}

} // namespace
} // namespace tessarine::widgets::team::testing
