/*
 * Checks which WebSocket addresses DevToolsAutomation takes for a browser's debugging endpoint,
 * how it decides that a browser runs, how it holds back after a refused connection, and what its
 * launch command contains. The running checks put their question through runningAnswer, which
 * waits for the callback and hands back its value. One test scripts the endpoint's answers with a
 * loopback server and swaps the route between questions. Another points at a closed port and moves
 * a fake clock, so the quiet spell passes without real waiting.
 */
#include "platform/browser/DevToolsAutomation.h"
#include "platform/clock/Clock.h"
#include "platform/net/HttpClient.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace tessarine::platform {
namespace {

TEST(DevToolsEndpoint, OnlyALoopbackSocketOnTheConfiguredPortIsAccepted)
{
    // Each refused address except the empty one departs from an accepted one in a single part:
    // port, host, scheme or user info. A failing row therefore names the check that broke.
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"ws://127.0.0.1:9222/devtools/browser/abc", true},
        {"ws://localhost:9222/devtools/browser/abc", true},
        {"ws://[::1]:9222/devtools/browser/abc", true},
        {"ws://127.0.0.1:9333/devtools/browser/abc", false},
        {"ws://192.168.1.20:9222/devtools/browser/abc", false},
        {"ws://evil.example:9222/devtools/browser/abc", false},
        {"wss://127.0.0.1:9222/devtools/browser/abc", false},
        {"ws://user@127.0.0.1:9222/devtools/browser/abc", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DevToolsAutomation::isAcceptableSocketUrl(QUrl(QString::fromLatin1(c.url)), 9222), c.ok) << c.url;
}

std::optional<bool> runningAnswer(DevToolsAutomation& automation, VideoBrowserKind kind)
{
    // Stays empty if no answer came before the wait ended. An empty optional equals neither true
    // nor false, so a missing answer fails the caller's comparison instead of passing for "not
    // running".
    std::optional<bool> answer;
    automation.isAppRunning(kind, [&](bool running) { answer = running; });
    tessarine::testing::waitUntil([&] { return answer.has_value(); });
    return answer;
}

TEST(DevToolsEndpoint, BrowserRunsOnlyWhenItsEndpointNamesItself)
{
    tessarine::testing::LoopbackHttpServer server;
    HttpClient http;
    const int port = server.port();
    DevToolsAutomation automation(http, {[port] { return port; }, {}});

    // The address has to carry the server's own port, because a socket address on any port but the
    // configured one is refused.
    const QByteArray self =
        "{\"webSocketDebuggerUrl\":\"ws://127.0.0.1:" + QByteArray::number(port) + "/devtools/browser/x\"}";
    server.route("GET", "/json/version", tessarine::testing::ScriptedResponse::json(self));
    EXPECT_EQ(runningAnswer(automation, VideoBrowserKind::chrome), true);
    // The endpoint still gives the answer that was enough for chrome, so a reachable endpoint
    // alone does not make every kind count as running.
    EXPECT_EQ(runningAnswer(automation, VideoBrowserKind::safari), false);

    server.clearRoutes();
    server.route("GET", "/json/version",
                 tessarine::testing::ScriptedResponse::json(
                     "{\"webSocketDebuggerUrl\":\"ws://10.0.0.5:9222/devtools/browser/x\"}"));
    EXPECT_EQ(runningAnswer(automation, VideoBrowserKind::chrome), false);

    server.clearRoutes();
    server.route("GET", "/json/version", tessarine::testing::ScriptedResponse::json("not json"));
    EXPECT_EQ(runningAnswer(automation, VideoBrowserKind::chrome), false);

    // An endpoint that never answers counts as no browser after about 300 ms.
    server.clearRoutes();
    server.route("GET", "/json/version", tessarine::testing::ScriptedResponse::noAnswer());
    EXPECT_EQ(runningAnswer(automation, VideoBrowserKind::chrome), false);
}

TEST(DevToolsEndpoint, APortNobodyListensOnIsAskedAgainOnlyAfterAQuietSpell)
{
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it is refused rather than left hanging.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    HttpClient http;
    FakeClock clock;
    DevToolsAutomation::Options options{[port] { return port; }, {}};
    options.clock = &clock;
    DevToolsAutomation automation(http, options);
    tessarine::testing::LogCapture log("tessarine.net");

    EXPECT_EQ(runningAnswer(automation, VideoBrowserKind::chrome), false);
    // Within the quiet spell the answer comes at once, without a connection attempt.
    std::optional<bool> atOnce;
    // One millisecond short of the spell. Nothing waits between the question and the check, so the
    // answer must arrive inside the call itself.
    clock.advanceMs(options.quietAfterRefusalMs - 1);
    automation.isAppRunning(VideoBrowserKind::chrome, [&](bool running) { atOnce = running; });
    EXPECT_EQ(atOnce, false);

    // Brings the time since the refusal to exactly quietAfterRefusalMs, which already counts as
    // past the spell.
    clock.advanceMs(1);
    std::optional<bool> asked;
    automation.isAppRunning(VideoBrowserKind::chrome, [&](bool running) { asked = running; });
    EXPECT_FALSE(asked.has_value()) << "after the spell the port is asked again";
    tessarine::testing::waitUntil([&] { return asked.has_value(); });
    EXPECT_EQ(asked, false);
    // Neither refused attempt may leave a "Request to" line in the log, since a browser that is
    // not running is an ordinary state.
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Request to")).isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST(DevToolsEndpoint, LaunchCommandUsesAProfileOfItsOwn)
{
    const QString command = DevToolsAutomation::launchCommand(9333);
    EXPECT_TRUE(command.contains("--remote-debugging-port=9333"));
    EXPECT_TRUE(command.contains("--user-data-dir="));
}

} // namespace
} // namespace tessarine::platform
