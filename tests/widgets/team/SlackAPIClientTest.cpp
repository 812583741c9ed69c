// The reply check, the texts users see, and single Web API calls against a fake Slack.
#include "SlackTestSupport.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;

namespace tessarine::widgets::team::testing {
namespace {

// Checks the Slack client at three levels. The pure helpers ensureSlackOK,
// friendlySlackErrorMessage and encodeSlackBody are called directly on tables of literals, while
// callSlackAPI runs against the fixture's local server and SlackConnection is asked for its
// addresses. A call is asynchronous: the reply goes through a converter, then a completion
// callback fills an optional that the test waits on. Transport and decoding failures come back as
// errors, but a reply whose ok is false comes back as a value, and only ensureSlackOK turns it
// into an error. Waits after a 429 run on the fixture's timers, which stand still until a test
// advances them.
const QString kDeveloperHost = QStringLiteral("api.slack.com");

// The whole decoded reply, for the tests that read it as Slack sent it.
SlackReply wholeReply(const QJsonObject& reply)
{
    // The object converts implicitly to a SlackReply that holds a value, so a reply saying ok
    // false still counts as received here.
    return reply;
}

// The result has two layers: an empty optional means the callback did not run before the wait gave
// up, and an error inside it means the call itself failed. Callers test the outer layer before
// they look at the inner one.
std::optional<SlackReply> callAndWait(platform::HttpClient& http, const SlackConnection& connection,
                                      const QString& method, const QJsonObject& body,
                                      const QString& token = QStringLiteral("xoxp-1"))
{
    std::optional<SlackReply> reply;
    callSlackAPI(http, connection, method, token, body, nullptr, wholeReply, [&](const SlackReply& r) { reply = r; });
    (void)tessarine::testing::waitUntil([&] { return reply.has_value(); });
    return reply;
}

// Only a JSON true under ok passes; the string "true" and the number 1 both fail. On failure the
// code is the error field if that is a string, otherwise unknown_error, so
// {"ok":"true","error":42} gives unknown_error while {"ok":1,"error":"not_authed"} keeps
// not_authed.
TEST(SlackReplyCheck, OnlyABooleanTrueOkPassesAndTheCodeIsTheErrorTextOrUnknown)
{
    struct Case {
        const char* reply;
        std::optional<QString> code; // none: passes
    };
    const Case cases[] = {
        {R"({"ok":true})", std::nullopt},
        {R"({"ok":true,"error":"ignored"})", std::nullopt},
        {R"({"ok":false,"error":"channel_not_found"})", QStringLiteral("channel_not_found")},
        {R"({"ok":false})", QStringLiteral("unknown_error")},
        {R"({})", QStringLiteral("unknown_error")},
        {R"({"ok":"true","error":42})", QStringLiteral("unknown_error")},
        {R"({"ok":1,"error":"not_authed"})", QStringLiteral("not_authed")},
        {R"({"error":"invalid_auth"})", QStringLiteral("invalid_auth")},
    };
    for (const Case& c : cases) {
        // Text that does not parse would become an empty object here and look just like the {}
        // row, so each literal must be valid JSON for its row to mean anything.
        const auto result = ensureSlackOK(QJsonDocument::fromJson(c.reply).object());
        if (!c.code) {
            EXPECT_TRUE(result.has_value()) << c.reply;
            continue;
        }
        // Has to be an assertion that stops the test: reading error() from a result that holds a
        // value is undefined.
        ASSERT_FALSE(result.has_value()) << c.reply;
        EXPECT_EQ(result.error(), SlackAPIError::apiError(*c.code)) << c.reply;
    }
}

// Codes are matched with their case: missing_scope gets the advice on scopes, Missing_Scope only
// the general "Slack: " plus the code. A transport error shows its own description unchanged, and
// the other kinds have fixed sentences.
TEST(SlackErrorTexts, EachErrorReadsExactlyAsUsersSeeIt)
{
    const struct {
        SlackAPIError error;
        const char* text;
    } cases[] = {
        {SlackAPIError::apiError(QStringLiteral("not_allowed_token_type")),
         "This token can’t list your conversations. Use a User OAuth token (xoxp-) from Slack → OAuth & Permissions, "
         "not a bot token (xoxb-)."},
        {SlackAPIError::apiError(QStringLiteral("missing_scope")),
         "Slack: missing_scope — reinstall the app to your workspace after adding all required scopes in api.slack.com."},
        {SlackAPIError::apiError(QStringLiteral("invalid_auth")),
         "Slack rejected the token (invalid_auth). Generate a new user token or reconnect the app."},
        {SlackAPIError::apiError(QStringLiteral("token_revoked")),
         "Slack rejected the token (token_revoked). Generate a new user token or reconnect the app."},
        {SlackAPIError::apiError(QStringLiteral("account_inactive")),
         "Slack rejected the token (account_inactive). Generate a new user token or reconnect the app."},
        {SlackAPIError::apiError(QStringLiteral("Missing_Scope")), "Slack: Missing_Scope"},
        {SlackAPIError::apiError(QStringLiteral("channel_not_found")), "Slack: channel_not_found"},
        {SlackAPIError::apiError(QStringLiteral("unknown_error")), "Slack: unknown_error"},
        {SlackAPIError::apiError(QStringLiteral("ratelimited")), "Slack: ratelimited"},
        {SlackAPIError::invalidResponse(), "Invalid Slack response."},
        {SlackAPIError::missingTeam(), "Team ID missing. Refresh after connecting."},
        {SlackAPIError::transport(QStringLiteral("The request timed out.")), "The request timed out."},
        {SlackAPIError::decoding(), "The data couldn’t be read because it isn’t in the correct format."},
    };
    for (const auto& c : cases) {
        // Compared as UTF-8 bytes because the expected texts hold curly apostrophes, arrows and
        // dashes. The host passed in is the one the missing_scope text ends with.
        const QByteArray text = friendlySlackErrorMessage(c.error, kDeveloperHost).toUtf8();
        EXPECT_EQ(text, QByteArray(c.text)) << c.text;
    }
}

TEST(SlackRequestBodies, ReadMethodsGoAsAFormAndTheOthersAsCompactJson)
{
    // QJsonObject keeps its keys sorted, so the form starts with exclude_archived although types
    // is written first. The boolean becomes true, the number 100, and the comma inside the list of
    // types %2C.
    EXPECT_EQ(encodeSlackBody(QStringLiteral("users.conversations"),
                              {{QStringLiteral("types"), QStringLiteral("public_channel,im")},
                               {QStringLiteral("exclude_archived"), true},
                               {QStringLiteral("limit"), 100}}),
              QByteArray("exclude_archived=true&limit=100&types=public_channel%2Cim"));
    // A space must become %20 and a literal plus %2B, because form readers take a bare plus for a
    // space. An unescaped & or = in the value would start a second field called x.
    EXPECT_EQ(encodeSlackBody(QStringLiteral("users.info"), {{QStringLiteral("user"), QStringLiteral("U 1&x=+")}}),
              QByteArray("user=U%201%26x%3D%2B"));
    // In JSON the ampersand stays as it is; percent-encoding it would show up in the posted
    // message.
    EXPECT_EQ(
        encodeSlackBody(QStringLiteral("chat.postMessage"), {{QStringLiteral("channel"), QStringLiteral("C1")},
                                                             {QStringLiteral("text"), QStringLiteral("hi & bye")}}),
        QByteArray(R"({"channel":"C1","text":"hi & bye"})"));
    // A JSON method without fields still sends an empty object, not an empty body.
    EXPECT_EQ(encodeSlackBody(QStringLiteral("auth.test"), {}), QByteArray("{}"));
}

// The empty subclass gives these tests a suite name of their own; the server, HTTP client, timers
// and connection() come from the base fixture.
class SlackClientTest : public SlackServerTest {};

TEST_F(SlackClientTest, EveryMethodIsAPostWithTheBearerTokenItsEncodingAndItsFields)
{
    const struct {
        QString method;
        QJsonObject body;
        QByteArray contentType;
    } calls[] = {
        {QStringLiteral("auth.test"), {}, "application/json; charset=utf-8"},
        {QStringLiteral("users.conversations"),
         {{QStringLiteral("types"), QStringLiteral("public_channel,private_channel,im,mpim")},
          {QStringLiteral("exclude_archived"), true},
          {QStringLiteral("include_unread_counts"), true},
          {QStringLiteral("limit"), 100}},
         "application/x-www-form-urlencoded"},
        {QStringLiteral("users.getPresence"),
         {{QStringLiteral("user"), QStringLiteral("U0")}},
         "application/x-www-form-urlencoded"},
        {QStringLiteral("users.info"),
         {{QStringLiteral("user"), QStringLiteral("U7")}},
         "application/x-www-form-urlencoded"},
        {QStringLiteral("users.setPresence"),
         {{QStringLiteral("presence"), QStringLiteral("away")}},
         "application/json; charset=utf-8"},
        {QStringLiteral("chat.postMessage"),
         {{QStringLiteral("channel"), QStringLiteral("C2")}, {QStringLiteral("text"), QStringLiteral("hello")}},
         "application/json; charset=utf-8"},
    };
    for (const auto& c : calls) {
        // Forgets the previous row's request, so that the count of one and the last request below
        // belong to this row.
        slack.clearRequests();
        // The reply carries the method's own name, so the echo check shows that the answer came
        // from the route of the method called.
        serve(c.method.toUtf8(), okReply({{QStringLiteral("echo"), c.method}}));
        const auto reply = callAndWait(http, connection(), c.method, c.body, QStringLiteral("xoxp-secret"));
        ASSERT_TRUE(reply && reply->has_value()) << qPrintable(c.method);
        EXPECT_EQ((*reply)->value(QStringLiteral("echo")).toString(), c.method);
        ASSERT_EQ(slack.requestCount(), 1);
        const RecordedRequest& request = slack.lastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path(), "/api/" + c.method.toUtf8());
        EXPECT_EQ(request.header("Authorization"), "Bearer xoxp-secret");
        EXPECT_EQ(request.header("Content-Type"), c.contentType) << qPrintable(c.method);
        // The expected fields are turned into text so that one comparison serves both encodings:
        // true becomes "true" and 100 becomes "100", as a form carries them. The JSON rows here
        // have string fields only.
        QHash<QString, QString> expected;
        for (auto it = c.body.begin(); it != c.body.end(); ++it)
            expected.insert(it.key(), it.value().isBool()
                                          ? (it.value().toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                      : it.value().isDouble() ? QString::number(it.value().toInteger())
                                                              : it.value().toString());
        EXPECT_EQ(callArguments(request), expected) << qPrintable(c.method);
    }
}

TEST_F(SlackClientTest, AnyStatusIsReadAsJsonAndOnlyAnObjectIsAReply)
{
    struct Case {
        int status;
        QByteArray body;
        std::optional<SlackAPIError> error; // none: the object comes back
    };
    // The HTTP status decides nothing: the 404 with ok true is a reply like any other. An array
    // parses but is no object, hence invalidResponse; an empty body, HTML, a bare string or a bare
    // number counts as unreadable, hence decoding.
    const Case cases[] = {
        {500, R"({"ok":false,"error":"fatal_error"})", std::nullopt},
        {404, R"({"ok":true})", std::nullopt},
        {200, R"([1,2])", SlackAPIError::invalidResponse()},
        {200, "", SlackAPIError::decoding()},
        {200, "<html>bad gateway</html>", SlackAPIError::decoding()},
        {200, R"("just text")", SlackAPIError::decoding()},
        {502, "42", SlackAPIError::decoding()},
    };
    for (const Case& c : cases) {
        slack.route("POST", "/api/auth.test", ScriptedResponse::text(c.body, c.status));
        const auto reply = callAndWait(http, connection(), QStringLiteral("auth.test"), {});
        ASSERT_TRUE(reply.has_value()) << c.body.constData();
        if (c.error) {
            ASSERT_FALSE(reply->has_value()) << c.body.constData();
            EXPECT_EQ(reply->error(), *c.error) << c.body.constData();
        } else {
            ASSERT_TRUE(reply->has_value()) << c.body.constData();
            // The first star opens the optional, the second the expected inside it.
            EXPECT_EQ(**reply, QJsonDocument::fromJson(c.body).object());
        }
    }
}

// A reply may be megabytes of conversations: the main thread gets only what the caller keeps of it.
TEST_F(SlackClientTest, AReplyIsDecodedAndConvertedOnAWorkerAndOnlyWhatIsKeptReachesTheMainThread)
{
    QByteArray channels;
    // A comma goes before each entry except the first, which keeps the array valid JSON with
    // exactly 2000 elements.
    for (int i = 0; i < 2000; ++i)
        channels += (i ? "," : "") + QByteArray(R"({"id":"C)") + QByteArray::number(i) + R"(","name":"general"})";
    slack.route("POST", "/api/users.conversations",
                ScriptedResponse::json(R"({"ok":true,"channels":[)" + channels + "]}"));
    // Starts as true so that a converter that never ran fails the check below. It is atomic
    // because the worker writes it and the main thread reads it.
    std::atomic<bool> convertedOnTheMainThread = true;
    std::optional<std::expected<qsizetype, SlackAPIError>> kept;
    bool keptOnTheMainThread = false;
    callSlackAPI(
        http, connection(), QStringLiteral("users.conversations"), QStringLiteral("xoxp-1"), {}, nullptr,
        [&](const QJsonObject& reply) -> std::expected<qsizetype, SlackAPIError> {
            convertedOnTheMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Only the count leaves the converter; the parsed reply is not handed on to the
            // completion callback.
            return reply.value(QStringLiteral("channels")).toArray().size();
        },
        [&](std::expected<qsizetype, SlackAPIError> count) {
            keptOnTheMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            kept = std::move(count);
        });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return kept.has_value(); }));
    EXPECT_FALSE(convertedOnTheMainThread);
    EXPECT_TRUE(keptOnTheMainThread);
    EXPECT_EQ(*kept, 2000);
}

// Retry-After is read as seconds and may have a fraction: "2" gives a wait of 2000 ms and "1.5"
// one of 1500 ms. The two 429s and the final answer make three requests in all.
TEST_F(SlackClientTest, TooManyRequestsWaitsTheAskedTimeOnTheClockAndSendsTheSameCallAgain)
{
    slack.routeSequence(
        "POST", "/api/chat.postMessage",
        {ScriptedResponse::json(R"({"ok":false,"error":"ratelimited"})", 429).header("Retry-After", "2"),
         ScriptedResponse::json(R"({"ok":false,"error":"ratelimited"})", 429).header("Retry-After", "1.5"),
         ScriptedResponse::json(R"({"ok":true,"ts":"1.2"})")});
    std::optional<SlackReply> reply;
    callSlackAPI(http, connection(), QStringLiteral("chat.postMessage"), QStringLiteral("xoxp-1"),
                 {{QStringLiteral("channel"), QStringLiteral("C1")}, {QStringLiteral("text"), QStringLiteral("hi")}},
                 nullptr, wholeReply, [&](const SlackReply& r) { reply = r; });
    // The clock may be advanced only once the client has asked for its wait, since time moved
    // before that would not count towards it. The list of delays keeps growing, so the second wait
    // is the one that brings it to two.
    auto waitsAsked = [&](int count) {
        return tessarine::testing::waitUntil([&] { return timers.requestedDelays().size() == count; });
    };
    ASSERT_TRUE(waitsAsked(1));
    // Stops one millisecond short of the 2000 asked for, and the events processed next give a
    // resend that came too early its chance to show.
    timers.advance(1999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(slack.requestCount(), 1) << "no resend before the wait is over";
    timers.advance(1ms);
    ASSERT_TRUE(slack.waitForRequests(2));
    ASSERT_TRUE(waitsAsked(2));
    timers.advance(1500ms);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ((*reply)->value(QStringLiteral("ts")).toString(), QStringLiteral("1.2"));
    ASSERT_EQ(slack.requestCount(), 3);
    for (const RecordedRequest& request : slack.requests()) {
        // A resend must be the same call, with identical body and token, or the message finally
        // posted could differ from the one asked for.
        EXPECT_EQ(request.body, slack.requests().first().body);
        EXPECT_EQ(request.header("Authorization"), "Bearer xoxp-1");
    }
    EXPECT_EQ(timers.requestedDelays(), (QList<std::chrono::milliseconds>{2000ms, 1500ms}));
}

TEST_F(SlackClientTest, TooManyRequestsWithoutAUsableWaitOrAfterFiveWaitsIsAnOrdinaryReply)
{
    // A missing, unit-bearing, dated or non-finite value: the 429's body is the reply. (Blanks around a
    // value never reach the client: HTTP drops them as it reads the header.)
    for (const QByteArray& value :
         {QByteArray(), QByteArray("2s"), QByteArray("2 seconds"), QByteArray("1e400"),
          QByteArray("Wed, 21 Oct 2015 07:28:00 GMT"), QByteArray("inf"), QByteArray("nan")}) {
        slack.clearRequests();
        ScriptedResponse busy = ScriptedResponse::json(R"({"ok":false,"error":"ratelimited"})", 429);
        // A null QByteArray stands for a reply without the header at all.
        if (!value.isNull())
            busy.header("Retry-After", value);
        slack.route("POST", "/api/auth.test", busy);
        // Nothing advances the timers here, so a client that took one of these values for a wait
        // would never answer, and the assertion below would fail.
        const auto reply = callAndWait(http, connection(), QStringLiteral("auth.test"), {});
        ASSERT_TRUE(reply && reply->has_value()) << value.constData();
        const auto checked = ensureSlackOK(**reply);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(friendlySlackErrorMessage(checked.error(), kDeveloperHost), QStringLiteral("Slack: ratelimited"));
        EXPECT_EQ(slack.requestCount(), 1) << value.constData();
    }

    // A server that never stops asking, with waits far beyond a minute: each wait is held to 60 s,
    // and the sixth 429 is answered as it stands.
    slack.clearRequests();
    slack.route("POST", "/api/auth.test",
                ScriptedResponse::json(R"({"ok":false,"error":"ratelimited"})", 429).header("Retry-After", "86400"));
    std::optional<SlackReply> reply;
    callSlackAPI(http, connection(), QStringLiteral("auth.test"), QStringLiteral("xoxp-1"), {}, nullptr, wholeReply,
                 [&](const SlackReply& r) { reply = r; });
    // Counting from one works because the replies above asked for no wait, so the list of delays
    // is still empty here. Each round lets one 429 arrive and then ends its wait; 60 s is enough
    // because 86400 is cut down to that.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return timers.requestedDelays().size() == attempt; }));
        timers.advance(60s);
    }
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return reply.has_value(); }));
    // The first call and one resend after each of the five waits.
    EXPECT_EQ(slack.requestCount(), 6);
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ(ensureSlackOK(**reply).error(), SlackAPIError::apiError(QStringLiteral("ratelimited")));
    for (const auto delay : timers.requestedDelays())
        EXPECT_EQ(delay, 60s);
}

TEST_F(SlackClientTest, ATimeoutOrADownServerEndsWithThePlatformsDescription)
{
    SlackConnection quick = connection();
    // Far shorter than the 3 s the server takes to answer, so the timeout comes first. It runs in
    // real time, as the test does not advance the timers.
    quick.requestTimeout = 150ms;
    slack.route("POST", "/api/auth.test", ScriptedResponse::json(R"({"ok":true})").after(3s));
    const auto late = callAndWait(http, quick, QStringLiteral("auth.test"), {});
    ASSERT_TRUE(late && !late->has_value());
    EXPECT_EQ(late->error().kind, SlackAPIError::Kind::transport);
    EXPECT_EQ(friendlySlackErrorMessage(late->error(), kDeveloperHost), QStringLiteral("The request timed out."));

    SlackConnection down;
    // Nothing is expected to listen on this loopback port, so the connection fails without any
    // network.
    down.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));
    const auto refused = callAndWait(http, down, QStringLiteral("auth.test"), {});
    ASSERT_TRUE(refused && !refused->has_value());
    EXPECT_EQ(refused->error().kind, SlackAPIError::Kind::transport);
    // Only checked for being present, as the wording of a failed connection depends on the
    // platform.
    EXPECT_FALSE(refused->error().description().isEmpty());
}

TEST_F(SlackClientTest, TheTokenNeverFollowsARedirectToAnotherOrigin)
{
    // A second server has a port of its own, and a different port is enough to make it another
    // origin.
    LoopbackHttpServer elsewhere;
    elsewhere.route("*", "/api/auth.test", ScriptedResponse::json(R"({"ok":true})"));
    // 307 asks the client to repeat the same method and body at the new address, so following it
    // would mean a full second POST.
    slack.redirect("POST", "/api/auth.test", elsewhere.url("/api/auth.test"), 307);
    const auto reply = callAndWait(http, connection(), QStringLiteral("auth.test"), {}, QStringLiteral("xoxp-keep-me"));
    ASSERT_TRUE(reply && !reply->has_value());
    EXPECT_EQ(reply->error().kind, SlackAPIError::Kind::transport);
    // Lets a request already on its way reach the second server before its count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST(SlackConnectionAddress, TheEnvironmentMovesTheBaseAndMethodsHangBelowApi)
{
    EXPECT_EQ(SlackConnection().methodURL(QStringLiteral("auth.test")),
              QUrl(QStringLiteral("https://slack.com/api/auth.test")));
    {
        // Plain http is accepted here because the address is loopback; the port is kept and /api/
        // goes between the base and the method.
        tessarine::testing::EnvGuard local("TESSARINE_SLACK_URL", "http://127.0.0.1:8123");
        EXPECT_EQ(SlackConnection::fromEnvironment().methodURL(QStringLiteral("users.info")),
                  QUrl(QStringLiteral("http://127.0.0.1:8123/api/users.info")));
    }
    {
        // Plain http across the network would carry the token in the clear: ignored.
        tessarine::testing::EnvGuard remote("TESSARINE_SLACK_URL", "http://slack.example.org");
        EXPECT_EQ(SlackConnection::fromEnvironment().baseUrl, QUrl(QStringLiteral("https://slack.com")));
    }
}

} // namespace
} // namespace tessarine::widgets::team::testing
