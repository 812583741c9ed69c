/*
 * Exercises HttpClient against loopback HTTP servers and checks both ends: the HttpResult the
 * caller gets and the requests the server recorded. The usual path is to script a route, send a
 * request through run(), client.send() or client.sendParsed(), then compare status, body or error
 * kind with the server's counts. Asynchronous tests capture locals by reference and keep the event
 * loop turning with waitUntil until one of them changes. The fixture is built anew for each test,
 * so routes, host overrides and open connections do not carry over, while the start gate and
 * environment variables belong to the whole process and are put back by guard objects. The tests
 * without a fixture cover static helpers, request defaults and which shared libraries the program
 * maps at start.
 */
#include "platform/net/HttpClient.h"
#include "platform/work/StartGate.h"
#include "support/FakeTimerQueue.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

using namespace std::chrono_literals;
using tessarine::platform::HttpClient;
using tessarine::platform::HttpError;
using tessarine::platform::HttpMethod;
using tessarine::platform::HttpRequest;
using tessarine::platform::HttpResult;
using tessarine::platform::TooManyRequestsPolicy;
using tessarine::testing::FakeTimerQueue;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;
using tessarine::testing::waitUntil;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // Takes the request by value and moves that copy into the client, so a caller can change one
    // field of its own request and send it again, as the response cap test does. It returns once
    // the call has ended, in success or failure.
    HttpResult run(HttpRequest request) { return client.sendAndWait(std::move(request)); }

    // Declared before the client, so it is destroyed after it: connections the client still holds
    // open have a live server at the other end while the client shuts down.
    LoopbackHttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, GetReturnsStatusHeadersAndBodyAndSendsHeaders)
{
    // The route names the bare path while the request adds ?lang=en, so routes match without the
    // query. The recorded target keeps the query, which is how the test sees that it was sent.
    server.route("GET", "/status.json", ScriptedResponse::json(R"({"ok":true})").header("X-Feed-Version", "7"));

    HttpRequest request(HttpMethod::Get, server.url("/status.json?lang=en"));
    request.header("Accept", "application/json");
    const HttpResult result = run(request);

    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, R"({"ok":true})");
    // The script wrote X-Feed-Version and the lookup uses lower case: header names compare without
    // regard to case.
    EXPECT_EQ(result->header("x-feed-version"), "7");
    EXPECT_EQ(result->header("content-type"), "application/json");
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().target, "/status.json?lang=en");
    EXPECT_EQ(server.lastRequest().header("Accept"), "application/json");
}

TEST_F(HttpClientTest, EveryMethodCarriesItsBody)
{
    struct Case {
        HttpMethod method;
        QByteArray name;
        QByteArray body;
    };
    // The POST body holds a control byte, a 0xff byte and line breaks, so any text conversion on
    // the way would change it. DELETE and GET go out with an empty body, which the server must
    // also record as empty.
    const QList<Case> cases = {
        {HttpMethod::Post, "POST",
         "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\x01\x02\xff\r\n--b--\r\n"},
        {HttpMethod::Put, "PUT", R"({"name":"put"})"},
        {HttpMethod::Patch, "PATCH", R"({"name":"patch"})"},
        {HttpMethod::Delete, "DELETE", ""},
        {HttpMethod::Get, "GET", ""},
    };
    // Answers any request with the method's own name and 201. The reply body then shows which
    // method the server understood, independently of what it recorded.
    server.route([](const auto&) { return true; }, [](const auto& r) { return ScriptedResponse::text(r.method, 201); });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        HttpRequest request(c.method, server.url("/items/1"));
        request.body = c.body;
        request.header("Content-Type", "application/octet-stream");
        const HttpResult result = run(request);
        ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
        EXPECT_EQ(result->status, 201);
        EXPECT_EQ(result->body, c.name);
        EXPECT_EQ(server.lastRequest().method, c.name);
        EXPECT_EQ(server.lastRequest().body, c.body);
    }
    // Sequential requests share one kept-alive connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(HttpClientTest, NonSuccessStatusIsAFailureThatKeepsTheResponse)
{
    // The 301 is scripted without a Location header, so there is no target to follow and it ends
    // as an httpStatus failure like the 4xx and 5xx answers.
    for (const int status : {301, 400, 401, 404, 500, 503}) {
        SCOPED_TRACE(status);
        // Each pass scripts the same method and path again and relies on the newest script
        // replacing the one before; otherwise the second pass would still be answered with 301.
        server.route("GET", "/fail", ScriptedResponse::json(R"({"errorMessages":["nope"]})", status));
        const HttpResult result = run(HttpRequest(HttpMethod::Get, server.url("/fail")));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, HttpError::Kind::httpStatus);
        EXPECT_EQ(result.error().status(), status);
        ASSERT_TRUE(result.error().response.has_value());
        // Qt drops the body of a redirect status; error bodies are what callers read.
        if (status >= 400) {
            EXPECT_EQ(result.error().response->body, R"({"errorMessages":["nope"]})");
        }
        EXPECT_EQ(result.error().message, QStringLiteral("HTTP %1").arg(status));
    }
}

TEST_F(HttpClientTest, SlowServerTimesOutWithTheRequestsOwnLimit)
{
    // The three times are spaced to tell causes apart: the limit is 200 ms, the answer would come
    // at 3 s, and the check below allows 2.5 s. Ending under 2.5 s means that the limit ended the
    // call, with ample slack for a loaded machine.
    server.route("GET", "/slow", ScriptedResponse::text("late").after(3s));
    HttpRequest request(HttpMethod::Get, server.url("/slow"));
    request.timeout = 200ms;

    QElapsedTimer elapsed;
    elapsed.start();
    const HttpResult result = run(request);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, HttpError::Kind::timeout);
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(HttpClientTest, DeadlineCoversTheWholeAnswerNotEachByte)
{
    // Each byte comes well inside the limit, so a limit that restarted on progress would wait for the
    // whole answer (seconds); the request's limit is for all of it.
    struct Case {
        const char* name;
        ScriptedResponse response;
    };
    // Unhindered, 200 bytes at 40 ms each take about 8 s, and 4000 bytes in pieces of 16 make 250
    // pieces, about 10 s. Both lie far above the 3 s allowed below, so a deadline restarted by
    // progress cannot pass. The third answer stops after 400 of its 1000 bytes.
    const QList<Case> cases = {
        {"dripped a byte at a time", ScriptedResponse::json(QByteArray(200, 'x')).dripped(40ms)},
        {"dripped in small pieces", ScriptedResponse::json(QByteArray(4000, 'x')).dripped(40ms, 16)},
        {"stalled part-way through the body", ScriptedResponse::json(QByteArray(1000, 'x')).stallingAfter(400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/drip", c.response);
        HttpRequest request(HttpMethod::Get, server.url("/drip"));
        request.timeout = 400ms;
        QElapsedTimer elapsed;
        elapsed.start();
        const HttpResult result = run(request);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, HttpError::Kind::timeout);
        EXPECT_LT(elapsed.elapsed(), 3000);
    }
}

TEST_F(HttpClientTest, EveryAnswerIsCappedAndACutErrorBodyKeepsItsStatus)
{
    // One row per rule on answer size. An empty `failure` means that success is expected.
    // `keptBytes` is compared for successes and httpStatus failures, and `truncated` for
    // httpStatus failures; a network failure is judged by its kind alone.
    struct Case {
        const char* name;
        int status;
        qint64 bodyBytes;
        qint64 cap; // 0 = the default
        std::optional<HttpError::Kind> failure;
        qint64 keptBytes;
        bool truncated;
    };
    constexpr qint64 kDefault = HttpRequest::kDefaultMaxResponseBytes;
    constexpr qint64 kErrorCap = HttpRequest::kMaxErrorBodyBytes;
    // The cap is inclusive: kDefault bytes succeed and one more fails. Going over it costs a
    // success its whole result, which turns into a network error, whereas an error status survives
    // with the start of its body. That start is limited by the smaller of the two caps: the 50 MB
    // page keeps kErrorCap bytes, and 4096 bytes under a caller's cap of 1024 keep 1024.
    const QList<Case> cases = {
        {"success within the caller's cap", 200, 100 * 1024, 1024 * 1024, std::nullopt, 100 * 1024, false},
        {"success over the caller's cap", 200, 200 * 1024, 1024, HttpError::Kind::network, 0, false},
        {"success over the default cap", 200, kDefault + 1, 0, HttpError::Kind::network, 0, false},
        {"success at exactly the default cap", 200, kDefault, 0, std::nullopt, kDefault, false},
        {"small error body, whole", 401, 1000, 0, HttpError::Kind::httpStatus, 1000, false},
        {"50 MB error page", 500, 50 * 1024 * 1024, 0, HttpError::Kind::httpStatus, kErrorCap, true},
        {"error body over a smaller caller cap", 404, 4096, 1024, HttpError::Kind::httpStatus, 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/answer",
                     ScriptedResponse::text(QByteArray(), c.status).withGeneratedBody(c.bodyBytes, 'e'));
        // bytesSent() runs on across the cases, so the difference is this case's share. For the 50
        // MiB page the bound below is the larger of 25 MiB and 32 MiB, hence 32 MiB: the server
        // must have been cut off at least 18 MiB before the end. The rest of the allowance is for
        // bytes written to the socket before the hang-up is noticed.
        const qint64 sentBefore = server.bytesSent();
        HttpRequest request(HttpMethod::Get, server.url("/answer"));
        request.maxResponseBytes = c.cap;
        const HttpResult result = run(request);

        // A success has no error to look at, so the case ends here; reading result.error() further
        // down is valid only once has_value() is known to be false.
        if (!c.failure) {
            ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
            EXPECT_EQ(result->body.size(), c.keptBytes);
            continue;
        }
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, *c.failure);
        if (*c.failure == HttpError::Kind::httpStatus) {
            EXPECT_EQ(result.error().status(), c.status);
            EXPECT_EQ(result.error().response->body, QByteArray(c.keptBytes, 'e'));
            EXPECT_EQ(result.error().bodyTruncated, c.truncated);
        }
        // The client hung up instead of reading the rest.
        EXPECT_LT(server.bytesSent() - sentBefore, std::max<qint64>(c.bodyBytes / 2, 32 * 1024 * 1024));
    }
}

// The client keeps an answer as the pieces it read and puts them together once (for a parsed answer, on
// the worker): every byte comes back in its place, and a cut error body is the start of what was sent.
TEST_F(HttpClientTest, AnAnswerReadInManyPiecesComesBackByteForByte)
{
    // Counting numbers ("0,1,2,3,...") make each stretch of the body different, so a lost, doubled
    // or swapped piece changes the text. A run of one repeated byte would show no more than a
    // wrong length.
    QByteArray sent;
    for (int i = 0; sent.size() < 600 * 1024; ++i)
        sent += QByteArray::number(i) + ',';
    struct Case {
        const char* name;
        int status;
        qint64 cap;
        bool parsed; // read through sendParsed
        QByteArray kept;
    };
    // The server sends pieces of 16 KiB, about 38 of them for the whole body. The cut at 40 * 1024
    // + 7 = 40967 bytes falls 8199 bytes into the third piece (2 * 16384 = 32768), so keeping or
    // dropping whole pieces would give the wrong length.
    const QList<Case> cases = {
        {"success in many pieces", 200, 0, false, sent},
        {"success in many pieces, parsed", 200, 0, true, sent},
        {"error body cut inside a piece", 404, 40 * 1024 + 7, false, sent.left(40 * 1024 + 7)},
        {"error body cut inside a piece, parsed", 404, 40 * 1024 + 7, true, sent.left(40 * 1024 + 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/pieces", ScriptedResponse::text(sent, c.status).dripped(1ms, 16 * 1024));
        HttpRequest request(HttpMethod::Get, server.url("/pieces"));
        request.maxResponseBytes = c.cap;
        // Reduces an answer to whether it succeeded and its body, so that both ways of sending can
        // be judged by the same checks. It touches nothing but its argument, which lets sendParsed
        // run it on a worker. A failure without a response yields an empty body.
        auto bodyOf = [](const HttpResult& answer) {
            return std::pair(answer.has_value(),
                             answer ? answer->body : answer.error().response.value_or(HttpResponse()).body);
        };
        std::optional<std::pair<bool, QByteArray>> kept;
        if (c.parsed) {
            // Has to live until the wait below is over, since sendParsed delivers only while its
            // context exists. It is also destroyed before `kept`: if the wait fails and the test
            // returns early, a late answer is dropped and does not write to a dead local.
            QObject context;
            client.sendParsed(
                request, bodyOf, [&](std::pair<bool, QByteArray> answer) { kept = std::move(answer); }, &context);
            ASSERT_TRUE(waitUntil([&] { return kept.has_value(); }));
        } else {
            kept = bodyOf(run(request));
        }
        const auto& [success, body] = *kept;
        EXPECT_EQ(success, c.status == 200);
        EXPECT_EQ(body.size(), c.kept.size());
        // Compared inside EXPECT_TRUE so that a mismatch prints one word; EXPECT_EQ would print
        // both bodies, some 600 KiB each.
        EXPECT_TRUE(body == c.kept);
    }
}

// Qt's reply complains ("must only be called once") when it is ended twice, as happens when the client
// hangs up on an error body and the toolkit then reports the status as an error of its own.
TEST_F(HttpClientTest, HangingUpOnALargeErrorBodyEndsTheReplyOnce)
{
    // Set up before the first request because it can record only what is logged while it exists.
    // "default" is the name of Qt's category for messages logged without one of their own.
    tessarine::testing::LogCapture qtWarnings("default");
    struct Case {
        const char* name;
        ScriptedResponse response;
    };
    // Each body must be larger than the error body cap, or the client would read it to the end and
    // never hang up; the bodyTruncated check in the loop confirms that it did. The dripped case
    // makes the cut while the server is still sending.
    const QList<Case> cases = {
        {"401 with a large page at once", ScriptedResponse::text(QByteArray(), 401).withGeneratedBody(400 * 1024, 'h')},
        {"500 with a large page at once", ScriptedResponse::text(QByteArray(), 500).withGeneratedBody(4 * 1024 * 1024)},
        {"403 dripped in large pieces",
         ScriptedResponse::text(QByteArray(300 * 1024, 'd'), 403).dripped(5ms, 32 * 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/big-error", c.response);
        const HttpResult result = run(HttpRequest(HttpMethod::Get, server.url("/big-error")));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, HttpError::Kind::httpStatus);
        EXPECT_TRUE(result.error().bodyTruncated);
        // Whatever the toolkit still had queued for the reply arrives in the next turns.
        QTest::qWait(300);
    }
    // Checked once after all the cases, so a complaint from any of them fails the test, and the
    // captured lines are printed to show which message it was.
    EXPECT_FALSE(qtWarnings.contains(QStringLiteral("must only be called once")))
        << qtWarnings.lines().join(u'\n').toStdString();
}

TEST(HttpRequestDefaults, TimeoutIsSixtySeconds)
{
    EXPECT_EQ(HttpRequest().timeout, 60s);
    // Waiting out a 429 is opt-in: a request that sets no policy gets the 429 back as its result.
    EXPECT_FALSE(HttpRequest().tooManyRequests.has_value());
}

TEST_F(HttpClientTest, ConnectionRefusedAndTruncatedBodyAreNetworkErrors)
{
    // Finds a port nobody listens on: port 0 lets the system pick a free one, and the probe gives
    // it up at the end of its block. The number must therefore be read inside the block and used
    // after it.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const HttpResult refused =
        run(HttpRequest(HttpMethod::Get, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort))));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, HttpError::Kind::network);
    EXPECT_FALSE(refused.error().message.isEmpty());

    // The server promises more bytes than it sends, then hangs up: half a body is not a success.
    ScriptedResponse truncated = ScriptedResponse::text("only part");
    // Promises 5000 bytes while the body has 9. With the connection closed afterwards, the missing
    // bytes can never arrive, so the client can tell the cut from a complete answer by the length
    // alone.
    truncated.header("Content-Length", "5000");
    truncated.closeConnection = true;
    server.route("GET", "/truncated", truncated);
    const HttpResult cut = run(HttpRequest(HttpMethod::Get, server.url("/truncated")));
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().kind, HttpError::Kind::network);

    // An upload the server hangs up on.
    server.route("POST", "/upload", ScriptedResponse::noAnswer());
    // The server takes this request and closes without a status line. With no status to report,
    // the failure has to be of kind network and not httpStatus.
    HttpRequest upload(HttpMethod::Post, server.url("/upload"));
    upload.body = QByteArray(64 * 1024, 'u');
    const HttpResult dropped = run(upload);
    ASSERT_FALSE(dropped.has_value());
    EXPECT_EQ(dropped.error().kind, HttpError::Kind::network);
}

TEST_F(HttpClientTest, ResponseOverTheCallersCapIsRefused)
{
    server.route("GET", "/big", ScriptedResponse::text(QByteArray(200 * 1024, 'x')));
    HttpRequest request(HttpMethod::Get, server.url("/big"));
    request.maxResponseBytes = 1024;
    const HttpResult result = run(request);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, HttpError::Kind::network);

    request.maxResponseBytes = 0; // the default cap, far above this
    EXPECT_TRUE(run(request).has_value());
}

TEST_F(HttpClientTest, UnusableAddressesFailAsInvalidUrlWithoutReentrantCallback)
{
    // Covers the ways an address can be unusable: empty, without a scheme, with a scheme other
    // than http or https, and http without a host.
    for (const QString& address : {QString(), QStringLiteral("not a url"), QStringLiteral("file:///etc/passwd"),
                                   QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("http://")}) {
        SCOPED_TRACE(address.toStdString());
        bool called = false;
        std::optional<HttpResult> result;
        client.send(HttpRequest(HttpMethod::Get, QUrl(address)), [&](const HttpResult& r) {
            called = true;
            result = r;
        });
        // Even a failure known at once is reported in a later turn of the event loop. Callers can
        // thus finish storing what send() returned, or their own state, before the callback runs.
        EXPECT_FALSE(called) << "callback ran inside send()";
        ASSERT_TRUE(waitUntil([&] { return called; }));
        ASSERT_FALSE(result->has_value());
        EXPECT_EQ(result->error().kind, HttpError::Kind::invalidUrl);
    }
}

TEST_F(HttpClientTest, HeaderWithALineBreakIsRefusedBeforeAnythingIsSent)
{
    server.route("GET", "/h", ScriptedResponse::text("ok"));
    // A line break in a name or value would end the header and let the rest be read as a header of
    // its own: "Bearer abc", then X-Injected. A bare \n counts as well as \r\n. The NUL case
    // passes its length of 3, because a plain literal would stop at the NUL and leave the harmless
    // value "a".
    const QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Authorization", "Bearer abc\r\nX-Injected: 1"},
        {"X-Token", "abc\nX-Injected: 1"},
        {"X-Bad\r\nX-Injected", "1"},
        {"X-Nul", QByteArray("a\0b", 3)},
    };
    for (const auto& [name, value] : headers) {
        SCOPED_TRACE(name.toStdString());
        const HttpResult result = run(HttpRequest(HttpMethod::Get, server.url("/h")).header(name, value));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, HttpError::Kind::invalidUrl);
    }
    // The route exists and would have answered 200, so a count of zero shows that the refusal came
    // before any bytes went out, not from the server.
    EXPECT_EQ(server.requestCount(), 0);
}

// Adds a second server to the plain fixture, so a redirect can either stay with `server` or leave
// for `other`. The request count of `other` tells whether the client went there.
class HttpRedirectTest : public HttpClientTest {
protected:
    LoopbackHttpServer other; // another port, so another origin
};

TEST_F(HttpRedirectTest, CredentialedRequestIsNotRedirectedToAnotherOrigin)
{
    other.route("GET", "/landing", ScriptedResponse::text("other origin"));
    server.redirect("GET", "/start", other.url("/landing"));

    // An Authorization header, user info in the address, or the explicit flag all count as credentials.
    QList<HttpRequest> credentialed;
    credentialed.append(HttpRequest(HttpMethod::Get, server.url("/start")).header("Authorization", "Bearer s3cret"));
    QUrl withUser = server.url("/start");
    withUser.setUserInfo(QStringLiteral("me:pw"));
    credentialed.append(HttpRequest(HttpMethod::Get, withUser));
    // The token travels in a header of the caller's own naming, so the caller sets
    // carriesCredentials to have the request treated like one with an Authorization header.
    HttpRequest flagged(HttpMethod::Get, server.url("/start"));
    flagged.header("X-Api-Token", "s3cret");
    flagged.carriesCredentials = true;
    credentialed.append(flagged);

    for (const HttpRequest& request : credentialed) {
        const HttpResult result = run(request);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, HttpError::Kind::redirectRefused);
        // The refusal's message may end up in a log or on the screen, so it must not repeat the
        // token. The zero count after the loop covers the other way out, the redirect itself.
        EXPECT_FALSE(result.error().message.contains(QStringLiteral("s3cret")));
    }
    EXPECT_EQ(other.requestCount(), 0) << "the secret reached the other origin";
}

TEST_F(HttpRedirectTest, UncredentialedRedirectIsFollowedAcrossOrigins)
{
    other.route("GET", "/landing", ScriptedResponse::text("other origin"));
    server.redirect("GET", "/start", other.url("/landing"), 301);

    const HttpResult result = run(HttpRequest(HttpMethod::Get, server.url("/start")));

    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(result->body, "other origin");
    // The result names the address that finally answered, not the one that was asked for, so
    // callers can see that they were redirected.
    EXPECT_EQ(result->url, other.url("/landing"));
    EXPECT_EQ(other.requestCount(), 1);
}

TEST_F(HttpRedirectTest, CredentialedRedirectWithinTheOriginIsFollowed)
{
    server.route("GET", "/new", ScriptedResponse::text("moved here"));
    // Source and target share scheme, host and port, so the credentials stay with the server they
    // were meant for. The redirected request must carry the same Authorization value, which the
    // last check reads from what /new received.
    server.redirect("GET", "/old", server.url("/new"), 307);

    const HttpResult result =
        run(HttpRequest(HttpMethod::Get, server.url("/old")).header("Authorization", "Basic eDp5"));

    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(result->body, "moved here");
    EXPECT_EQ(server.requestsTo("/new").value(0).header("Authorization"), "Basic eDp5");
}

TEST_F(HttpRedirectTest, HostOverrideReachesTheServerAndKeepsTheOriginForRedirectChecks)
{
    client.setHostOverride(QStringLiteral("jira.example"), server.baseUrl());
    client.setHostOverride(QStringLiteral("elsewhere.example"), other.baseUrl());
    server.route("GET", "/rest/item", ScriptedResponse::text("from the fake"));
    server.redirect("GET", "/moved", server.url("/rest/item"));
    // The foreign host is overridden too, so a redirect that was wrongly followed would land on
    // `other` and be counted there, without leaving the machine.
    server.redirect("GET", "/away", QUrl(QStringLiteral("https://elsewhere.example/steal")));
    other.route("GET", "/steal", ScriptedResponse::text("stolen"));

    const QUrl address(QStringLiteral("https://jira.example/rest/item?x=1"));
    EXPECT_EQ(client.effectiveUrl(address), server.url("/rest/item?x=1"));
    const HttpResult direct = run(HttpRequest(HttpMethod::Get, address).header("Authorization", "Basic eDp5"));
    ASSERT_TRUE(direct.has_value()) << direct.error().message.toStdString();
    EXPECT_EQ(direct->body, "from the fake");
    EXPECT_EQ(server.lastRequest().target, "/rest/item?x=1");
    EXPECT_EQ(server.lastRequest().header("Host"), "jira.example");

    // A redirect inside the overridden origin is followed; one to another host is not, credentials on.
    const HttpResult moved = run(HttpRequest(HttpMethod::Get, QUrl(QStringLiteral("https://jira.example/moved")))
                                     .header("Authorization", "Basic eDp5"));
    ASSERT_TRUE(moved.has_value()) << moved.error().message.toStdString();
    const HttpResult away = run(HttpRequest(HttpMethod::Get, QUrl(QStringLiteral("https://jira.example/away")))
                                    .header("Authorization", "Basic eDp5"));
    ASSERT_FALSE(away.has_value());
    EXPECT_EQ(away.error().kind, HttpError::Kind::redirectRefused);
    EXPECT_EQ(other.requestCount(), 0);

    client.clearHostOverrides();
    EXPECT_EQ(client.effectiveUrl(address), address);
}

// Builds the two halves of a rate-limit exchange: the 429 the server gives and the POST that
// provokes it. The POST has a body, so a resend that lost it would be noticed.
class HttpTooManyRequestsTest : public HttpClientTest {
protected:
    // A null byte array leaves the Retry-After header out altogether. An empty but non-null one
    // would send the header with no value, which is a different case, hence isNull() and not
    // isEmpty().
    static ScriptedResponse tooMany(const QByteArray& retryAfter)
    {
        ScriptedResponse response = ScriptedResponse::json(R"({"error":"ratelimited"})", 429);
        if (!retryAfter.isNull())
            response.header("Retry-After", retryAfter);
        return response;
    }
    // std::nullopt leaves the request without a policy, so a 429 is final. A default
    // TooManyRequestsPolicy{} turns the waiting on with its built-in limits.
    HttpRequest rateLimited(std::optional<TooManyRequestsPolicy> policy)
    {
        HttpRequest request(HttpMethod::Post, server.url("/api/call"));
        request.body = R"({"n":1})";
        request.tooManyRequests = policy;
        return request;
    }
};

TEST_F(HttpTooManyRequestsTest, WaitsOutRetryAfterAndResendsTheSameRequestWhenAsked)
{
    // The answers are used up in order: first a 429 asking for 0.3 s, then the success. The wait
    // is thus 300 ms, and the check for at least 290 leaves 10 ms for timer rounding.
    server.routeSequence("POST", "/api/call", {tooMany("0.3"), ScriptedResponse::json(R"({"ok":true})")});

    QElapsedTimer elapsed;
    elapsed.start();
    const HttpResult result = run(rateLimited(TooManyRequestsPolicy{}));

    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(result->body, R"({"ok":true})");
    EXPECT_GE(elapsed.elapsed(), 290);
    // Has to be fatal: at(1) on the next line needs a second entry in the list.
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests().at(1).body, R"({"n":1})");
}

TEST_F(HttpTooManyRequestsTest, WithoutThePolicyOrAUsableHeaderTheFirst429IsTheResult)
{
    struct Case {
        const char* name;
        std::optional<TooManyRequestsPolicy> policy;
        QByteArray retryAfter;
    };
    // The first row has a usable header but no policy; the others have the policy but a header
    // that gives no delay. Without a known delay the client does not invent one, so even a valid
    // HTTP date ends the call at once.
    const QList<Case> cases = {
        {"not asked for", std::nullopt, "0"},
        {"no header", TooManyRequestsPolicy{}, QByteArray()},
        {"a date", TooManyRequestsPolicy{}, "Wed, 21 Oct 2026 07:28:00 GMT"},
        {"a unit", TooManyRequestsPolicy{}, "1s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the count, so that the check for exactly one request holds for each case on its
        // own. The second scripted answer is a success, so an unwanted resend would fail the
        // has_value() check too.
        server.clearRequests();
        server.routeSequence("POST", "/api/call", {tooMany(c.retryAfter), ScriptedResponse::json("{}")});
        const HttpResult result = run(rateLimited(c.policy));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, HttpError::Kind::httpStatus);
        EXPECT_EQ(result.error().status(), 429);
        EXPECT_EQ(result.error().response->body, R"({"error":"ratelimited"})");
        EXPECT_EQ(server.requestCount(), 1);
    }
}

TEST_F(HttpTooManyRequestsTest, RetriesStopAtTheLimitAndEachWaitIsCapped)
{
    // Answers 429 without end, so only the retry limit can stop the call: one first attempt plus
    // maxRetries. Each answer asks for 120 s, and unless maxWait cut that to 20 ms, a single wait
    // would overrun the 5 s allowed below.
    server.route("POST", "/api/call", tooMany("120"));
    TooManyRequestsPolicy policy;
    policy.maxWait = 20ms; // stands in for the 60 s cap, which no test should sit through

    QElapsedTimer elapsed;
    elapsed.start();
    const HttpResult result = run(rateLimited(policy));

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().status(), 429);
    EXPECT_EQ(server.requestCount(), 1 + policy.maxRetries);
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST_F(HttpTooManyRequestsTest, WaitsRunOnTheInjectedClockAndAbortDuringOneSendsNothingMore)
{
    tessarine::platform::FakeClock clock;
    FakeTimerQueue timers(clock);
    // Must be in place before the first send. From here on a wait ends when the test advances the
    // fake clock, while the HTTP traffic still runs in real time, so the test alternates between
    // advance() and waitUntil.
    client.setRetryScheduler(timers.scheduler());
    server.routeSequence("POST", "/api/call", {tooMany("120"), tooMany("2.5"), ScriptedResponse::json("{}")});

    std::optional<HttpResult> result;
    client.send(rateLimited(TooManyRequestsPolicy{}), [&](const HttpResult& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return timers.pendingCount() == 1; }));
    // The server asked for 120 s and the default policy caps a wait at 60 s. The two steps below,
    // 59 s and then 1 s, show that the resend happens at the cap and not before it.
    EXPECT_EQ(timers.requestedDelays(), QList<std::chrono::milliseconds>{60s});
    timers.advance(59s);
    // The resend would start inside advance(); none did.
    EXPECT_EQ(timers.pendingCount(), 1) << "resent before the wait was over";
    timers.advance(1s);
    // Both conditions are needed: the request count shows that the resend arrived, and the pending
    // timer shows that its 429 was read and the second wait has begun. Advancing the clock earlier
    // would move it past a timer not yet set.
    ASSERT_TRUE(waitUntil([&] { return timers.pendingCount() == 1 && server.requestCount() == 2; }));
    // The second delay is 2.5 s as sent, being under the cap. value(1) gives zero and not an
    // invalid access if there was no second wait, so the check fails cleanly.
    EXPECT_EQ(timers.requestedDelays().value(1), 2500ms);
    timers.advance(2500ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(server.requestCount(), 3);

    server.clearRequests();
    server.route("POST", "/api/call", tooMany("30"));
    result.reset();
    // A QPointer turns null when the call object is deleted, which lets the test wait for that
    // moment before it runs the clock to the end of the abandoned wait.
    QPointer<tessarine::platform::HttpCall> call =
        client.send(rateLimited(TooManyRequestsPolicy{}), [&](const HttpResult& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return timers.pendingCount() == 1; }));
    call->abort();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error().kind, HttpError::Kind::cancelled);
    // Once the call is gone, the wait's end has nothing left to resend.
    ASSERT_TRUE(waitUntil([&] { return call.isNull(); }));
    timers.advance(30s);
    EXPECT_EQ(timers.pendingCount(), 0);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(HttpTooManyRequestsTest, AbortDuringTheWaitCancelsWithoutResending)
{
    server.route("POST", "/api/call", tooMany("30"));
    std::optional<HttpResult> result;
    QPointer<tessarine::platform::HttpCall> call =
        client.send(rateLimited(TooManyRequestsPolicy{}), [&](const HttpResult& r) { result = r; });
    // Uses the real timer, unlike the test before it. The 30 s asked for leave plenty of time to
    // abort during the wait, and `call &&` guards against the object being deleted while the loop
    // turns.
    ASSERT_TRUE(waitUntil([&] { return call && call->isWaitingToRetry(); }));
    call->abort();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().kind, HttpError::Kind::cancelled);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(HttpRetryAfter, ParsesOnlyWholeDecimalSeconds)
{
    struct Case {
        QByteArray value;
        std::optional<qint64> ms;
    };
    // Values are seconds with an optional fraction or exponent: "1.5e1" is 15 s, so 15000 ms.
    // "120" and "1e2" are cut to the 60 s passed in below, and "-3" becomes 0, a resend without
    // delay. Surrounding spaces, units, nan and inf give no delay at all, and so does "1e999",
    // which is too large for a double and is refused, not capped.
    const QList<Case> cases = {
        {"2", 2000},    {"2.5", 2500},  {"1.5e1", 15000}, {".5", 500},
        {"120", 60000}, {"1e2", 60000}, {"0", 0},         {"-3", 0},
        {"", {}},       {" 2", {}},     {"2 ", {}},       {"2s", {}},
        {"nan", {}},    {"inf", {}},    {"1e999", {}},    {"Wed, 21 Oct 2026 07:28:00 GMT", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const auto delay = HttpClient::retryAfterDelay(c.value, 60s);
        // Fatal, so past this point both sides have a value or neither has; reading *c.ms inside
        // the `if` depends on that.
        ASSERT_EQ(delay.has_value(), c.ms.has_value());
        if (delay) {
            EXPECT_EQ(delay->count(), *c.ms);
        }
    }
}

TEST(HttpPathSegments, DataBecomesExactlyOneSegment)
{
    struct Case {
        QString value;
        std::optional<QString> encoded;
    };
    // A percent sign is data like any other: "%2e%2e" becomes "%252e%252e", so that decoding once
    // gives back the text and not "..". A lone "." or ".." cannot be protected by escaping, since
    // URL rules treat an escaped dot like a plain one, so those are refused, as is an empty
    // segment. Three dots have no special meaning and pass.
    const QList<Case> cases = {
        {QStringLiteral("PROJ-12"), QStringLiteral("PROJ-12")},
        {QStringLiteral("a/b"), QStringLiteral("a%2Fb")},
        {QStringLiteral("x?y#z"), QStringLiteral("x%3Fy%23z")},
        {QStringLiteral("%2e%2e"), QStringLiteral("%252e%252e")},
        {QStringLiteral("a b&c"), QStringLiteral("a%20b%26c")},
        {QStringLiteral("..."), QStringLiteral("...")},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral(".."), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(HttpClient::encodePathSegment(c.value), c.encoded);
    }

    const QUrl base(QStringLiteral("https://example.test/rest/api/3"));
    EXPECT_EQ(HttpClient::appendingPathSegments(base, {QStringLiteral("issue"), QStringLiteral("../../admin")})
                  ->toString(QUrl::FullyEncoded),
              QStringLiteral("https://example.test/rest/api/3/issue/..%2F..%2Fadmin"));
    // One unusable segment empties the whole result. Leaving it out would produce a valid address
    // for some other resource.
    EXPECT_FALSE(HttpClient::appendingPathSegments(base, {QStringLiteral("issue"), QStringLiteral("..")}));
}

TEST_F(HttpClientTest, EncodedSegmentReachesTheServerAsOneSegment)
{
    // Matches by prefix because the rest of the path is encoded data. The exact form is checked
    // afterwards on the raw target, where a decoded slash or a collapsed ".." would show.
    server.route([](const auto& r) { return r.path().startsWith("/issue/"); },
                 [](const auto&) { return ScriptedResponse::json("{}"); });
    const auto url = HttpClient::appendingPathSegments(
        server.baseUrl(), {QStringLiteral("issue"), QStringLiteral("A/../B?x=1"), QStringLiteral("transitions")});
    ASSERT_TRUE(url);
    ASSERT_TRUE(run(HttpRequest(HttpMethod::Get, *url)).has_value());
    EXPECT_EQ(server.lastRequest().target, "/issue/A%2F..%2FB%3Fx%3D1/transitions");
}

TEST_F(HttpClientTest, CallbackIsDroppedWhenItsContextIsGone)
{
    server.route("GET", "/slow", ScriptedResponse::text("late").after(200ms));
    bool called = false;
    // Held by pointer so that the test can destroy it while the request is still under way; the
    // answer is 200 ms off at that point.
    auto context = std::make_unique<QObject>();
    QPointer<tessarine::platform::HttpCall> call = client.send(
        HttpRequest(HttpMethod::Get, server.url("/slow")), [&](const HttpResult&) { called = true; }, context.get());
    context.reset();
    // The call outlives its context and still emits finished. Waiting for that signal shows that
    // the callback was passed over at the end, and not just that it had not come due yet.
    QSignalSpy finished(call.data(), &tessarine::platform::HttpCall::finished);
    ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
    EXPECT_FALSE(called);
}

// An answer up to its cap is read where a slow read cannot freeze the program: `parse` on a worker, for
// success and failure alike, and what it keeps reaches `done` on the main thread, once, and only while
// its context lives.
TEST_F(HttpClientTest, SendParsedReadsTheAnswerOnAWorkerAndHandsBackWhatItKeeps)
{
    server.route("GET", "/big", ScriptedResponse::text({}).withGeneratedBody(6 * 1024 * 1024, 'w'));
    server.route("GET", "/missing", ScriptedResponse::text("gone", 404));
    QThread* const mainThread = QThread::currentThread();
    struct Case {
        const char* path;
        qsizetype size; // what parse saw: the body, or -status for a failure
    };
    for (const Case& c : {Case{"/big", 6 * 1024 * 1024}, Case{"/missing", -404}}) {
        SCOPED_TRACE(c.path);
        QObject context;
        // Atomic because the worker writes it and the main thread reads it. The other captured
        // values are written in the `done` callback, which the test expects on the main thread.
        std::atomic<QThread*> parsedOn = nullptr;
        QThread* doneOn = nullptr;
        int calls = 0;
        qsizetype kept = 0;
        client.sendParsed(
            HttpRequest(HttpMethod::Get, server.url(c.path)),
            [&](const HttpResult& result) {
                parsedOn = QThread::currentThread();
                // Packs both outcomes into one number: a body gives its size, a failure its status
                // made negative, so 404 comes back as -404 and cannot be taken for a size.
                return result ? result->body.size() : -qsizetype(result.error().status());
            },
            [&](qsizetype size) {
                doneOn = QThread::currentThread();
                kept = size;
                ++calls;
            },
            &context);
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        EXPECT_NE(parsedOn.load(), mainThread);
        EXPECT_EQ(doneOn, mainThread);
        EXPECT_EQ(kept, c.size);
        // One more round of events gives a second delivery the chance to show before the count is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(HttpClientTest, SendParsedDropsWhatItReadWhenItsContextIsGone)
{
    server.route("GET", "/answer", ScriptedResponse::text("answer"));
    std::atomic<bool> parsing = false;
    std::atomic<bool> contextGone = false;
    bool delivered = false;
    auto context = std::make_unique<QObject>();
    client.sendParsed(
        HttpRequest(HttpMethod::Get, server.url("/answer")),
        [&](const HttpResult&) {
            // Holds the read until the context has gone between the answer and its delivery.
            parsing = true;
            // Keeps a failed test from holding a worker thread for good: if the main thread never
            // sets contextGone, the loop gives up when the bound runs out.
            QDeadlineTimer bound(tessarine::testing::kEventBoundMs);
            while (!contextGone && !bound.hasExpired())
                QThread::msleep(1);
            return 1;
        },
        [&](int) { delivered = true; }, context.get());
    ASSERT_TRUE(waitUntil([&] { return parsing.load(); }));
    // The order matters. The context must be gone before contextGone releases the worker; the
    // other way round, parse could return and deliver to a context that still exists, and the test
    // would prove nothing.
    context.reset();
    contextGone = true;
    // Waiting for the pool first means that whatever the worker posted is already queued when
    // events are processed below. It also means that the worker is done with the locals it
    // captured by reference.
    ASSERT_TRUE(tessarine::platform::workerPool().waitForDone(tessarine::testing::kEventBoundMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

// The program holds its start gate until the strip has shown: a request made before that waits, and
// its deadline only starts when it goes out.
TEST_F(HttpClientTest, ARequestMadeWhileTheStartIsHeldGoesOutWhenItOpens)
{
    using tessarine::platform::StartGate;
    // Opens the gate on any way out, including the early return of a failed ASSERT. The gate is
    // shared by the whole process, so leaving it held would stall the requests of later tests.
    // After a pass, open() is simply called a second time.
    struct OpenAtEnd {
        ~OpenAtEnd() { StartGate::open(); }
    } openAtEnd;
    server.route("GET", "/early", ScriptedResponse::text("ok"));
    StartGate::hold();
    std::optional<HttpResult> result;
    HttpRequest request(HttpMethod::Get, server.url("/early"));
    // Shorter than the 500 ms the gate stays shut. Had the deadline started at send(), the request
    // would have timed out before the gate opened and `result` would already be set.
    request.timeout = 300ms;
    client.send(request, [&](const HttpResult& r) { result = r; });
    QTest::qWait(500);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(result.has_value());

    StartGate::open();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value()) << result->error().message.toStdString();
    EXPECT_EQ((*result)->body, "ok");
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(HttpClientTest, AbortInFlightEndsAsCancelled)
{
    server.route("GET", "/slow", ScriptedResponse::text("late").after(2s));
    std::optional<HttpResult> result;
    QPointer<tessarine::platform::HttpCall> call =
        client.send(HttpRequest(HttpMethod::Get, server.url("/slow")), [&](const HttpResult& r) { result = r; });
    // Waits until the server has the request, so the abort hits a call that is on its way and not
    // one still to be sent. The answer is 2 s off and cannot get in first.
    ASSERT_TRUE(server.waitForRequests(1));
    call->abort();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error().kind, HttpError::Kind::cancelled);
}

TEST(HttpBaseAddress, EnvironmentOverridesOnlyWithAnHttpAddress)
{
    using tessarine::testing::EnvGuard;
    const QUrl fallback(QStringLiteral("https://api.example.test"));
    // An empty `value` stands for an unset variable, which is not the same as one set to an empty
    // string; both lead to the fallback.
    struct Case {
        std::optional<QByteArray> value;
        QUrl expected;
    };
    const QList<Case> cases = {
        {std::nullopt, fallback},
        {QByteArray(), fallback},
        {QByteArray("http://127.0.0.1:8080/base"), QUrl(QStringLiteral("http://127.0.0.1:8080/base"))},
        {QByteArray("http://localhost:8080"), QUrl(QStringLiteral("http://localhost:8080"))},
        {QByteArray("http://[::1]:8080"), QUrl(QStringLiteral("http://[::1]:8080"))},
        {QByteArray("http://quotes.example.test"), fallback},
        {QByteArray("http://10.0.0.1:8080"), fallback},
        {QByteArray("  https://self.hosted.test  "), QUrl(QStringLiteral("https://self.hosted.test"))},
        {QByteArray("file:///etc/passwd"), fallback},
        {QByteArray("not a url"), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>").toStdString());
        // Optional so that either constructor can be chosen at run time. It ends with each pass,
        // so one case's variable does not reach the next.
        std::optional<EnvGuard> guard;
        if (c.value)
            guard.emplace("TESSARINE_WEATHER_API_URL", *c.value);
        else
            guard.emplace("TESSARINE_WEATHER_API_URL");
        // The variable name is derived from the service name: "weather-api" is put in upper case,
        // its dash becomes an underscore, and TESSARINE_ and _URL are put around it.
        EXPECT_EQ(HttpClient::baseUrlFromEnvironment(QStringLiteral("weather-api"), fallback), c.expected);
    }
}

// Plain http is allowed only to this machine, so every spelling of a loopback address must count and
// nothing that merely starts like one may.
TEST(HttpLoopbackHost, EverySpellingOfThisMachineAndNothingElse)
{
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},
        {"LocalHost", true},
        {"127.0.0.1", true},
        {"127.255.0.9", true},
        {"127.1", true},
        {"::1", true},
        {"[::1]", true},
        {"::ffff:127.0.0.1", true},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"::2", false},
        {"::ffff:10.0.0.1", false},
        {"example.test", false},
        {"127.0.0.1.example.test", false},
        {"127.0.0.1 example.test", false},
        {"127.0.0.1\texample.test", false},
        {"", false},
        {"localhost.example.test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(HttpClient::isLoopbackHost(QString::fromLatin1(c.host)), c.loopback);
    }
}

// The libraries every start maps, read from their dynamic sections.
QList<QByteArray> neededBy(const char* library)
{
    // Carries the name in and the findings out through the void* of dl_iterate_phdr, whose
    // callback is a plain C function pointer and so cannot capture anything.
    struct Search {
        const char* library;
        QList<QByteArray> needed;
        bool found = false;
    } search{library, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& search = *static_cast<Search*>(data);
            const char* name = info->dlpi_name;
            // Points at the last slash, so base + 1 is the bare file name. Entries without a
            // slash, such as the main program with its empty name, are skipped; returning 0 moves
            // on to the next object.
            const char* base = name ? std::strrchr(name, '/') : nullptr;
            if (!base || std::strcmp(base + 1, search.library) != 0)
                return 0;
            search.found = true;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                // p_vaddr is relative to where the library was loaded, so the load address has to
                // be added to reach the section in memory.
                const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                ElfW(Addr) strings = 0;
                // The table is walked twice: DT_NEEDED entries hold offsets into the string table
                // and may stand before the DT_STRTAB entry that locates it.
                for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
                    // The loader may or may not have turned this entry into a real address. A
                    // value below the load address must still be an offset: with a load address of
                    // 0x7f0000000000, 0x1200 becomes 0x7f0000001200, while 0x7f0000001200 is left
                    // as it is.
                    if (entry->d_tag == DT_STRTAB)
                        strings = entry->d_un.d_ptr < info->dlpi_addr ? entry->d_un.d_ptr + info->dlpi_addr
                                                                      : entry->d_un.d_ptr;
                }
                for (const ElfW(Dyn)* entry = dynamic; strings && entry->d_tag != DT_NULL; ++entry) {
                    if (entry->d_tag == DT_NEEDED)
                        search.needed.append(QByteArray(reinterpret_cast<const char*>(strings + entry->d_un.d_val)));
                }
            }
            // A non-zero return ends the walk, as the library has been found.
            return 1;
        },
        &search);
    // Not an ASSERT, which would need a function returning void. If the library was not loaded the
    // list comes back empty, and the caller's check for libQt6Core fails as well.
    EXPECT_TRUE(search.found) << library << " is not loaded";
    return search.needed;
}

// The network library and what comes with it (TLS, proxies, Kerberos) load with the first request, not
// at every start: no library the program maps at start may need it.
TEST(HttpTransportLoading, TheNetworkLibraryComesWithTheFirstRequestOnly)
{
    // Reads what each library asks for, not what is mapped right now, so the outcome does not
    // depend on whether earlier tests in this process have already made requests. RTLD_NOLOAD
    // merely looks: it gives a handle for a library already mapped and never loads one.
    for (const char* library : {"libtessarine_platform.so", "libtessarine_settings.so", "libtessarine_strip.so"}) {
        SCOPED_TRACE(library);
        // The settings and strip libraries are loaded here through the test kit when they are linked at all.
        if (std::strcmp(library, "libtessarine_platform.so") != 0 && !dlopen(library, RTLD_NOW | RTLD_NOLOAD))
            continue;
        const QList<QByteArray> needed = neededBy(library);
        // Read at all: every one of them needs the toolkit's core.
        EXPECT_TRUE(needed.contains("libQt6Core.so.6"));
        for (const QByteArray& name : needed)
            EXPECT_FALSE(name.startsWith("libQt6Network")) << name.constData();
    }

    tessarine::testing::TempHome home;
    LoopbackHttpServer server;
    server.route("GET", "/", ScriptedResponse::text("fine"));
    HttpClient client;
    const HttpResult result = client.sendAndWait(HttpRequest(HttpMethod::Get, server.url("/")));
    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(result->body, QByteArray("fine"));
    // The other half of the rule: once a request has been answered, the separate HTTP library must
    // be mapped. With RTLD_NOLOAD the lookup cannot load it itself and so make the check pass.
    EXPECT_NE(dlopen("libtessarine_platform_http.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

} // namespace
