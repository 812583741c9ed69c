// The loopback server underlies every HTTP client test; a fault here would surface as a confusing
// failure in someone else's test, so its recording, delays and connection handling are checked directly.
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;

namespace {

// Reads from a raw socket until `count` complete responses (headers + Content-Length body) arrived.
QList<QByteArray> readResponses(QTcpSocket& socket, int count, int timeoutMs = tessarine::testing::kEventBoundMs)
{
    // Holds bytes that do not yet form a whole response. It outlives each read because a response
    // can arrive in several pieces.
    QByteArray data;
    QList<QByteArray> responses;
    QElapsedTimer timer;
    timer.start();
    while (responses.size() < count && timer.elapsed() < timeoutMs) {
        // Waits in 50 ms slices so the deadline is checked again even on a silent socket. A failed
        // wait is skipped only when nothing is buffered, and pending events then run so that work
        // on this thread can proceed.
        if (!socket.waitForReadyRead(50) && socket.bytesAvailable() == 0) {
            QCoreApplication::processEvents();
            continue;
        }
        data += socket.readAll();
        // One read may carry several pipelined responses, so the buffer is drained until only an
        // incomplete one, or nothing, is left.
        for (;;) {
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            const QByteArray head = data.left(end);
            // Stays 0 when there is no Content-Length header, so such a response ends at its blank
            // line.
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                // Splitting on '\n' leaves a '\r' on the line, which trimmed() removes. The 15
                // skips "content-length:", and lowering the line makes the match ignore case.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n". With a 60-byte head and the 8-byte body
            // {"id":1}, 72 bytes must be present before the response is cut off.
            if (data.size() < end + 4 + length)
                break;
            responses.append(data.left(end + 4 + length));
            data.remove(0, end + 4 + length);
        }
    }
    // On timeout the list is shorter than count and a partial response is dropped, so callers
    // assert the size before indexing.
    return responses;
}

TEST(LoopbackHttpServer, RecordsRequestsAndAnswersUnknownPathsWith404)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    EXPECT_EQ(server.baseUrl().host(), QStringLiteral("127.0.0.1"));
    server.route("POST", "/upload", ScriptedResponse::json(R"({"id":1})", 201));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Content-Length 11 covers "hello" (5) plus " world" (6), so the request is still incomplete
    // after this part.
    const QByteArray firstPart =
        "POST /upload?kind=a HTTP/1.1\r\nHost: x\r\nX-Token: abc\r\nContent-Length: 11\r\n\r\nhello";
    socket.write(firstPart);
    socket.flush();
    // The server has read the first part before the rest of the body arrives in a second packet.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return server.bytesReceived() == firstPart.size(); }));
    socket.write(" world");
    // Follows the body with no separator, so the server must end the first body at exactly 11
    // bytes or this request would be swallowed by it.
    socket.write("GET /missing HTTP/1.1\r\nHost: x\r\n\r\n");

    const QList<QByteArray> responses = readResponses(socket, 2);
    ASSERT_EQ(responses.size(), 2);
    EXPECT_TRUE(responses.at(0).startsWith("HTTP/1.1 201 "));
    EXPECT_TRUE(responses.at(0).endsWith(R"({"id":1})"));
    EXPECT_TRUE(responses.at(1).startsWith("HTTP/1.1 404 "));

    ASSERT_EQ(server.requestCount(), 2);
    const auto first = server.requests().at(0);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/upload?kind=a");
    EXPECT_EQ(first.path(), "/upload");
    EXPECT_EQ(first.query(), "kind=a");
    // Sent as X-Token and looked up in lower case, so header names must match regardless of case.
    EXPECT_EQ(first.header("x-token"), "abc");
    EXPECT_EQ(first.body, "hello world");
    EXPECT_EQ(server.requests().at(1).target, "/missing");
}

TEST(LoopbackHttpServer, DelayedAnswerKeepsPipelinedRequestsInOrderOnOneConnection)
{
    LoopbackHttpServer server;
    // The slow answer waits long beside what a loaded machine adds, so "before it went out" is told by
    // the clock without a race.
    server.route("GET", "/slow", ScriptedResponse::text("slow").after(2s));
    server.route("GET", "/fast", ScriptedResponse::text("fast"));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Started before the write, so the measured time includes the server's whole delay.
    QElapsedTimer elapsed;
    elapsed.start();
    socket.write("GET /slow HTTP/1.1\r\nHost: x\r\n\r\nGET /fast HTTP/1.1\r\nHost: x\r\n\r\n");

    // The slow request is recorded on arrival, before its answer goes out.
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_LT(elapsed.elapsed(), 2000);

    const QList<QByteArray> responses = readResponses(socket, 2);
    ASSERT_EQ(responses.size(), 2);
    // Sits 10 ms under the 2 s delay to tolerate timer rounding.
    EXPECT_GE(elapsed.elapsed(), 1990);
    EXPECT_TRUE(responses.at(0).endsWith("slow"));
    EXPECT_TRUE(responses.at(1).endsWith("fast"));
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.requests().at(1).connection, server.requests().at(0).connection);
}

TEST(LoopbackHttpServer, SequenceRepeatsItsLastAnswerAndLaterRoutesWin)
{
    LoopbackHttpServer server;
    server.routeSequence("GET", "/seq", {ScriptedResponse::text("one"), ScriptedResponse::text("two")});
    // The "*" lets DELETE match. The query belongs to this route, so the plain GET /seq requests
    // still reach the sequence although this route was added later.
    server.route("*", "/seq?override=1", ScriptedResponse::text("override"));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Three GETs against a two-entry sequence give one, two, two. Answers come back in request
    // order, so each index below matches its request.
    socket.write("GET /seq HTTP/1.1\r\n\r\nGET /seq HTTP/1.1\r\n\r\nGET /seq HTTP/1.1\r\n\r\n"
                 "DELETE /seq?override=1 HTTP/1.1\r\n\r\n");
    const QList<QByteArray> responses = readResponses(socket, 4);
    ASSERT_EQ(responses.size(), 4);
    EXPECT_TRUE(responses.at(0).endsWith("one"));
    EXPECT_TRUE(responses.at(1).endsWith("two"));
    EXPECT_TRUE(responses.at(2).endsWith("two"));
    EXPECT_TRUE(responses.at(3).endsWith("override"));
}

} // namespace

namespace {

TEST(LoopbackHttpServer, DripsStallsAndGeneratesHostileAnswers)
{
    LoopbackHttpServer server;
    server.route("GET", "/drip", ScriptedResponse::text("abc").dripped(20ms, 8));
    // The generated bytes follow the text: 5 for "head:" plus 3145728 of 'z' make a body of
    // 3145733.
    server.route("GET", "/huge", ScriptedResponse::text("head:").withGeneratedBody(3 * 1024 * 1024, 'z'));
    // The 20 counts from the status line, not from the body: "HTTP/1.1 200 OK\r\n" takes 17 bytes,
    // leaving "Con" from the next header.
    server.route("GET", "/stall", ScriptedResponse::text("0123456789").stallingAfter(20));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(2000));

    // About a hundred bytes, eight every 20 ms: complete, but only after a dozen pieces.
    QElapsedTimer elapsed;
    elapsed.start();
    socket.write("GET /drip HTTP/1.1\r\nHost: x\r\n\r\n");
    QList<QByteArray> answers = readResponses(socket, 1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers.at(0).endsWith("\r\n\r\nabc"));
    // Thirteen pieces have twelve 20 ms gaps, about 240 ms, so 150 leaves slack yet still fails if
    // the answer goes out at once.
    EXPECT_GE(elapsed.elapsed(), 150);

    socket.write("GET /huge HTTP/1.1\r\nHost: x\r\n\r\n");
    answers = readResponses(socket, 1);
    ASSERT_EQ(answers.size(), 1);
    const QByteArray body = answers.at(0).mid(answers.at(0).indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(body.size(), 5 + 3 * 1024 * 1024);
    EXPECT_TRUE(body.startsWith("head:z"));
    EXPECT_TRUE(body.endsWith("zzz"));

    // The answer stops after its first 20 bytes and the connection stays open.
    const qint64 sentBefore = server.bytesSent();
    socket.write("GET /stall HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray partial;
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        // The result is ignored because readAll() simply returns nothing when no data came. The
        // loop stops at 20 bytes or more, and the exact comparison afterwards catches any extra.
        socket.waitForReadyRead(10);
        partial += socket.readAll();
        return partial.size() >= 20;
    }));
    EXPECT_EQ(partial, "HTTP/1.1 200 OK\r\nCon");
    EXPECT_EQ(server.bytesSent() - sentBefore, 20);
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

} // namespace
