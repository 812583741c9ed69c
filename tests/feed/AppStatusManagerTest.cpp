/*
 * Drives the status feed from request to applied state: decoding, caching, the hourly limit,
 * joined requests, repeated tries and the links built from the result. Replies come from a
 * scripted local server, while the clock and the retry delays are moved by hand, so hours pass
 * without waiting. In these tests refresh() goes through the hourly limit unless forced, and
 * fetch() skips it. Values in the defaults have to be set before makeManager(), because the cache
 * is applied while the manager is built.
 */
#include "StatusFeedFixture.h"

#include "feed/FeedNoticeContent.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStringList>
#include <QTcpServer>

using tessarine::feed::AppStatusManager;
using tessarine::feed::FeedNoticeContent;
using tessarine::feed::StripNewsItem;
using tessarine::feed::testing::StatusFeedFixture;
using tessarine::testing::ScriptedResponse;

using LogCapture = tessarine::testing::LogCapture;

namespace {

// The version and title carry surrounding space, and in a raw string \n reaches the parser as a
// JSON escape for a line break. This lets the test tell trimmed values from decoded ones, and the
// unknown member shows what the cache leaves out.
constexpr auto kGoodDocument = R"({
    "release": {"latestVersion": "  2.4.0\n"},
    "news": {"title": " Spring release ", "message": "New widgets.", "url": "https://www.tessarine.test/news"},
    "ignored": [1, 2, 3]
})";

} // namespace

TEST_F(StatusFeedFixture, GoodDocumentIsAppliedAndCached)
{
    serve(kGoodDocument);
    auto manager = makeManager();
    // The spy is attached before the fetch so that it sees the change to fetching as well as the
    // change back.
    QSignalSpy fetching(manager.get(), &AppStatusManager::isFetchingChanged);

    fetch(*manager);

    ASSERT_EQ(m_server.requestCount(), 1);
    const auto& request = m_server.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path(), kPath);
    EXPECT_EQ(request.header("Accept"), "application/json");

    EXPECT_EQ(manager->latestVersionFromFeed(), "2.4.0");
    EXPECT_TRUE(manager->isUpdateAvailable());
    // The file name is built from the trimmed version, not from the padded text in the document.
    EXPECT_EQ(manager->updateDownloadURL(), QUrl("https://downloads.tessarine.test/Download/Tessarine-v2.4.0.tar.gz"));
    EXPECT_EQ(manager->activeStripNews(),
              (StripNewsItem{"Spring release", QString("New widgets."), QString("https://www.tessarine.test/news")}));
    EXPECT_EQ(manager->lastSuccessfulFetch(), m_clock.now());
    EXPECT_FALSE(manager->isFetching());
    EXPECT_EQ(fetching.count(), 2); // on while the request was out, then off

    // The cache holds the decoded record, not the response's bytes: unknown members are gone.
    ASSERT_TRUE(cachedPayload());
    const auto cached = tessarine::feed::AppStatusPayload::fromJson(*cachedPayload());
    ASSERT_TRUE(cached);
    // Trimming happens when the record is applied, not when it is decoded: the cache keeps the
    // padding although latestVersionFromFeed() gave 2.4.0.
    EXPECT_EQ(cached->release->latestVersion, "  2.4.0\n");
    EXPECT_FALSE(cachedPayload()->contains("ignored"));
}

TEST_F(StatusFeedFixture, FeedVersionAgainstTheRunningOne)
{
    struct Case {
        const char* feed;
        std::optional<QString> running;
        bool update;
    };
    const Case cases[] = {
        {"2.4.0", "2.3.9", true},
        {"2.3.10", "2.3.9", true},
        {"2.3.9", "2.3.9", false},
        {"2.3.9.0", "2.3.9", false},
        {"2.3.8", "2.3.9", false},
        {"1.9", "1.10", false},
        // A build without a version counts as "0": any non-zero feed version is newer.
        {"0.0.1", "", true},
        {"0.0", "", false},
    };
    for (const Case& c : cases) {
        // `running` is dereferenced without a test, so each row has to give a value.
        SCOPED_TRACE(std::string(c.feed) + " against " + c.running->toStdString());
        serve(QByteArray(R"({"release":{"latestVersion":")") + c.feed + R"("}})");
        auto manager = makeManager(c.running);
        fetch(*manager);
        EXPECT_EQ(manager->isUpdateAvailable(), c.update);
        // These documents have no news, so a notice exists exactly when there is an update.
        EXPECT_EQ(manager->feedNoticePresentation().has_value(), c.update);
    }
}

TEST_F(StatusFeedFixture, FailedFetchKeepsTheLastGoodState)
{
    struct Case {
        const char* label;
        ScriptedResponse response;
        const char* log;
    };
    // One wrong member rejects the whole document: the row with a numeric version has a usable
    // news title, yet the earlier news stays. The HTTP 500 row has a well-formed body with version
    // 9.0, which must not be applied because of its status.
    const Case cases[] = {
        {"malformed JSON", ScriptedResponse::json(R"({"release": {"latestVersion": "3.0")"),
         "App status fetch failed: "},
        {"version as a number", ScriptedResponse::json(R"({"release":{"latestVersion":3},"news":{"title":"x"}})"),
         "App status fetch failed: "},
        {"news as a string", ScriptedResponse::json(R"({"news":"hello"})"), "App status fetch failed: "},
        {"top level array", ScriptedResponse::json(R"([{"release":{"latestVersion":"3.0"}}])"),
         "App status fetch failed: "},
        {"HTTP 500", ScriptedResponse::json(R"({"release":{"latestVersion":"9.0"}})", 500), "App status HTTP not OK"},
        {"HTTP 404", ScriptedResponse::text("missing", 404), "App status HTTP not OK"},
        // Valid JSON far over the limit: the transfer is stopped, nothing is decoded or cached.
        {"50 MB document",
         ScriptedResponse::json(R"({"news":{"title":"big","message":")" + QByteArray(50 * 1024 * 1024, 'x') + R"("}})"),
         "App status fetch failed: Response larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the failing reply of the previous round, so that the first fetch of this round
        // gets the good document.
        m_server.clearRoutes();
        serve(kGoodDocument);
        auto manager = makeManager();
        fetch(*manager);
        const auto version = manager->latestVersionFromFeed();
        const auto news = manager->activeStripNews();
        const auto fetchedAt = manager->lastSuccessfulFetch();
        const auto cache = cachedPayload();

        m_server.route("GET", kPath, c.response);
        // Two hours pass, so a failure that wrongly stamped its own time would show below, and the
        // hourly limit from the good fetch has run out before the refresh at the end.
        m_clock.advanceSeconds(7200);
        // Capturing starts after the good fetch, so the single line expected below belongs to the
        // failing one.
        LogCapture log("tessarine.appstatus");
        fetch(*manager);

        EXPECT_EQ(manager->latestVersionFromFeed(), version);
        EXPECT_EQ(manager->activeStripNews(), news);
        EXPECT_EQ(manager->lastSuccessfulFetch(), fetchedAt);
        EXPECT_EQ(cachedPayload(), cache);
        EXPECT_FALSE(manager->isFetching());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(c.log)) << log.lines().first().toStdString();

        // Only successes count for the hourly limit, so the next refresh tries again at once.
        const int before = m_server.requestCount();
        refresh(*manager);
        EXPECT_EQ(m_server.requestCount(), before + 1);
    }
}

TEST_F(StatusFeedFixture, HangingServerTimesOut)
{
    // The manager gives up after 200 ms while the server answers only after 3 s. The timeout is
    // set before the manager is made.
    m_timeout = std::chrono::milliseconds(200);
    m_server.route("GET", kPath, ScriptedResponse::json(kGoodDocument).after(std::chrono::seconds(3)));
    auto manager = makeManager();
    LogCapture log("tessarine.appstatus");
    QElapsedTimer elapsed;
    elapsed.start();

    fetch(*manager);

    // The bound lies between the 200 ms timeout and the 3 s reply, so passing means the fetch
    // ended without waiting for the server.
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_FALSE(manager->latestVersionFromFeed());
    EXPECT_FALSE(manager->lastSuccessfulFetch());
    EXPECT_FALSE(manager->isFetching());
    EXPECT_FALSE(cachedPayload());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("App status fetch failed: "));
}

TEST_F(StatusFeedFixture, RefreshSendsAtMostOneRequestAnHourAfterASuccess)
{
    serve(kGoodDocument);
    auto manager = makeManager();
    refresh(*manager);
    ASSERT_EQ(m_server.requestCount(), 1);

    // 3599.999 s and the 1 ms added below make exactly 3600 s, so the two checks sit on either
    // side of the limit: just under an hour is held back, a full hour is not.
    m_clock.advanceSeconds(3599.999);
    refresh(*manager);
    EXPECT_EQ(m_server.requestCount(), 1) << "a refresh within the hour must not send";

    m_clock.advanceMs(1);
    refresh(*manager);
    EXPECT_EQ(m_server.requestCount(), 2) << "exactly an hour later it sends";

    // A clock set back gives a negative age, which counts as recent.
    m_clock.set(m_clock.now().addDays(-1));
    // The last success is now a day ahead of the clock, an age of -86400 s, which is below the
    // 3600 s needed to send.
    refresh(*manager);
    EXPECT_EQ(m_server.requestCount(), 2);

    refresh(*manager, /*force=*/true);
    EXPECT_EQ(m_server.requestCount(), 3);
    fetch(*manager);
    EXPECT_EQ(m_server.requestCount(), 4) << "a direct fetch has no age test";
}

// At a launch the program's start, the configure window and a retry may all ask for the document at
// once: one request goes out, and every ask is answered with its outcome.
TEST_F(StatusFeedFixture, AnAskWhileARequestIsOutJoinsIt)
{
    // The 300 ms delay keeps the first request out while the other three calls are made.
    m_server.route("GET", kPath, ScriptedResponse::json(kGoodDocument).after(std::chrono::milliseconds(300)));
    auto manager = makeManager();
    int answered = 0;
    bool versionKnownAtEachAnswer = true;
    const auto ask = [&] {
        ++answered;
        // Once false this stays false, so a single answer given before the version was applied
        // fails the test.
        versionKnownAtEachAnswer = versionKnownAtEachAnswer && manager->latestVersionFromFeed().has_value();
    };
    manager->refreshStatus(false, ask);
    manager->fetchStatus(ask);
    manager->refreshStatus(true, ask);
    // This call passes no callback, which is why four calls lead to three answers.
    manager->refreshStatus(false);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return answered == 3; }));
    EXPECT_TRUE(versionKnownAtEachAnswer) << "each ask is answered once the document is applied";
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_FALSE(manager->isFetching());

    // Once answered, a forced ask sends again.
    refresh(*manager, /*force=*/true);
    EXPECT_EQ(m_server.requestCount(), 2);
}

// No network yet at login: the first fetch fails, and the feed tries again by itself, sooner at first
// and then less often, never more than once an hour. A success ends the tries, whichever path made it.
TEST_F(StatusFeedFixture, AFailedFetchIsTriedAgainUntilOneSucceeds)
{
    using namespace std::chrono_literals;
    using Delays = QList<std::chrono::milliseconds>;
    // A port nobody listens on: the connection is refused, as without a network.
    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The probe closes it at the end of this block,
        // which leaves a port number with no listener behind it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QString offline = QStringLiteral("http://127.0.0.1:%1/app-status.json").arg(closedPort);
    m_feedUrl = offline;
    // Later changes to m_feedUrl reach this manager too, because the address is read anew for each
    // fetch. The steps below rely on that to switch between the closed port and the server.
    auto manager = makeManager();
    refresh(*manager);
    EXPECT_FALSE(manager->lastSuccessfulFetch());
    EXPECT_EQ(m_retries.requestedDelays(), Delays{30s});

    // Each failed try asks for the next one, twice as far off, up to the hour.
    const Delays expected{30s, 60s, 120s, 240s, 480s, 960s, 1920s, 3600s, 3600s};
    // Starts at 1 because the refresh above already asked for the first delay. Each round lets
    // delay i - 1 run out, and the failure that follows asks for delay i. After 1920 s, doubling
    // would give 3840 s, so the limit of 3600 s applies from there on.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        m_retries.advance(expected.at(i - 1));
        // A refused connection is reported through the event loop, so the next delay is not asked
        // for until events have run.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return m_retries.requestedDelays().size() == i + 1; })) << i;
    }
    EXPECT_EQ(m_retries.requestedDelays(), expected);
    EXPECT_EQ(m_retries.pendingCount(), 1) << "one try waits at a time";

    // The network is back: the waiting try fetches, and nothing more is asked for after it.
    m_feedUrl = m_server.url(kPath).toString();
    serve(kGoodDocument);
    m_retries.advance(3600s);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager->lastSuccessfulFetch().has_value(); }));
    EXPECT_EQ(manager->latestVersionFromFeed(), "2.4.0");
    m_retries.advance(24h);
    // The refused tries never reached this server, so the one request counted is the successful
    // one.
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_retries.requestedDelays().size(), expected.size());

    // After a success the spacing starts again from 30 s; a try that comes due after another path
    // succeeded sends nothing within the hour.
    m_feedUrl = offline;
    // Forced, because m_clock has not moved since the success and the hourly limit would hold an
    // ordinary refresh back.
    refresh(*manager, /*force=*/true);
    EXPECT_EQ(m_retries.requestedDelays().last(), 30s);
    m_feedUrl = m_server.url(kPath).toString();
    // This succeeds while the 30 s try asked for by the failure above is still waiting.
    refresh(*manager, /*force=*/true);
    EXPECT_EQ(m_server.requestCount(), 2);
    // The waiting try comes due now, but by m_clock the last success has no age yet, so the hourly
    // limit stops it.
    m_retries.advance(30s);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(), 2);
    EXPECT_FALSE(manager->isFetching());
}

// Nothing is sent to a host nobody configured, so nothing is tried again either.
TEST_F(StatusFeedFixture, AnAddressThatDoesNotParseIsNotTriedAgain)
{
    m_feedUrl.clear();
    auto manager = makeManager();
    refresh(*manager);
    // Without a usable address no request is made, so there is no failed fetch to start the series
    // of delays.
    EXPECT_TRUE(m_retries.requestedDelays().isEmpty());
}

TEST_F(StatusFeedFixture, CachedDocumentIsAppliedAtStartButStillFetched)
{
    m_defaults->setData(AppStatusManager::kCachedPayloadKey,
                        R"({"release":{"latestVersion":"2.5"},"news":{"message":"Cached"}})");
    auto manager = makeManager();
    EXPECT_EQ(manager->latestVersionFromFeed(), "2.5");
    // News with a message but no title gets the title "News".
    EXPECT_EQ(manager->activeStripNews(), (StripNewsItem{"News", QString("Cached"), std::nullopt}));
    // Applying the cache does not count as a fetch. If it did, the hourly limit would hold back
    // the refresh below and an old document could stay in use.
    EXPECT_FALSE(manager->lastSuccessfulFetch());

    serve(R"({"release":{"latestVersion":"2.6"}})");
    refresh(*manager);
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(manager->latestVersionFromFeed(), "2.6");
    EXPECT_FALSE(manager->activeStripNews()) << "a document without news clears the earlier item";
}

TEST_F(StatusFeedFixture, UnreadableCacheIsLeftInPlace)
{
    // This is valid JSON, but the version is a number where text is needed, so decoding fails.
    const QByteArray corrupt = R"({"release":{"latestVersion":2}})";
    m_defaults->setData(AppStatusManager::kCachedPayloadKey, corrupt);
    auto manager = makeManager();
    EXPECT_FALSE(manager->latestVersionFromFeed());
    EXPECT_FALSE(manager->activeStripNews());
    // The stored bytes stay exactly as they were: a cache that cannot be decoded is neither
    // removed nor rewritten at start.
    EXPECT_EQ(cachedPayload(), corrupt);
}

TEST_F(StatusFeedFixture, NewsLinkOtherThanWebAddressIsIgnored)
{
    // The list has three schemes other than a web address and one path without any scheme. In each
    // case the news item itself stays and only its link is dropped.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "/relative/path", "smb://host/share"}) {
        SCOPED_TRACE(link);
        serve(QByteArray(R"({"news":{"title":"Read me","url":")") + link + R"("}})");
        auto manager = makeManager();
        fetch(*manager);
        // Must be an ASSERT, because the next line dereferences the item.
        ASSERT_TRUE(manager->activeStripNews());
        EXPECT_FALSE(manager->activeStripNews()->url);

        const auto content = FeedNoticeContent::make(manager->feedNoticePresentation(), *manager);
        // With neither a message nor a usable link, the detail falls back to a general sentence,
        // and there is no primary title or link to follow.
        EXPECT_EQ(content.detail, "See the Tessarine website for the latest.");
        EXPECT_FALSE(content.primaryTitle);
        EXPECT_FALSE(content.link);
    }
}

TEST_F(StatusFeedFixture, AddressThatDoesNotParseSendsNothing)
{
    struct Case {
        QString address;
        QStringList lines;
        QStringList problems;
    };
    // `lines` is everything logged and `problems` only the part that counts as a problem, so an
    // unset address appears in the first list alone and a malformed one in both.
    const Case cases[] = {
        // No web host named by the build: no feed, and nothing to warn about.
        {QString(), {"No app status address is set"}, {}},
        {QStringLiteral("http://exa mple.test/app-status.json"),
         {"Invalid app status URL"},
         {"Invalid app status URL"}},
        {QStringLiteral("no-scheme"), {"Invalid app status URL"}, {"Invalid app status URL"}},
    };
    for (const auto& [address, lines, problems] : cases) {
        SCOPED_TRACE(address.toStdString());
        m_feedUrl = address;
        auto manager = makeManager();
        QSignalSpy fetching(manager.get(), &AppStatusManager::isFetchingChanged);
        LogCapture log("tessarine.appstatus");
        refresh(*manager);
        // Every later refresh skips as well, without repeating the line.
        refresh(*manager);
        refresh(*manager);
        EXPECT_EQ(m_server.requestCount(), 0);
        // The address is tested before the fetching state is switched on, so the signal is not
        // sent even briefly.
        EXPECT_EQ(fetching.count(), 0);
        EXPECT_EQ(log.lines(), lines);
        EXPECT_EQ(log.problems(), problems);
    }
}

TEST_F(StatusFeedFixture, OpeningTheUpdateFallsBackToTheWebsite)
{
    struct Case {
        const char* version;
        QString website;
        std::optional<QUrl> opened;
    };
    // The version becomes part of a file name, so one with a space, a slash or a non-ASCII letter
    // gives no download link and the website is opened instead. With 2.4/../../etc the slashes
    // would otherwise change the path. When the website is no usable address either, nothing is
    // opened.
    const Case cases[] = {
        {"2.4.0", "https://www.tessarine.test",
         QUrl("https://downloads.tessarine.test/Download/Tessarine-v2.4.0.tar.gz")},
        {"2.4 beta", "https://www.tessarine.test", QUrl("https://www.tessarine.test")},
        {"2.4/../../etc", "https://www.tessarine.test", QUrl("https://www.tessarine.test")},
        {"2.4\u00e9", "https://www.tessarine.test", QUrl("https://www.tessarine.test")},
        {"2.4 beta", "", std::nullopt},
        {"2.4 beta", "not a url", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.website.toStdString());
        m_website = c.website;
        // m_opened gathers addresses across rounds, so it is emptied for each row.
        m_opened.clear();
        serve(QByteArray(R"({"release":{"latestVersion":")") + c.version + R"("}})");
        auto manager = makeManager();
        fetch(*manager);
        manager->openUpdateDownload();
        // Comparing whole lists also catches an address opened twice, or the download and the
        // website both being opened.
        EXPECT_EQ(m_opened, c.opened ? QList<QUrl>{*c.opened} : QList<QUrl>{});
    }
}

TEST_F(StatusFeedFixture, NoDownloadLinkWithoutADownloadBase)
{
    m_downloadBase.clear();
    auto manager = makeManager();
    // The version is passed in directly, so no fetch is needed; 2.4.0 gives a link in the tests
    // above, which leaves the cleared base as the reason for none here.
    EXPECT_FALSE(manager->downloadURL("2.4.0"));
}
