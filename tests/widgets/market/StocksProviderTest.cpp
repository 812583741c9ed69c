/*
 * Runs StocksProvider through whole refreshes against a loopback HTTP server, then tests its
 * parsers directly on literal input. A typical fixture test saves a ticker list in in-memory
 * defaults, scripts the answers of the quote services, starts a fetch and waits until isLoading
 * drops; only then does it check the quotes, the error and the recorded requests. The fake clock
 * decides when an unforced fetch is due, while request timeouts and the refresh deadline run in
 * real time, so those tests need delays with room for a slow machine.
 */
#include "widgets/market/StocksProvider.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {
namespace {

using testing::LoopbackHttpServer;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QByteArray kStooqPath = "/q/l/";
const QByteArray kChartPrefix = "/v8/finance/chart/";
const QByteArray kCoinPath = "/api/v3/coins/markets";

// The provider takes the change from open to close, so 200 and 210 give +10 and 5 %. High, low and
// volume are fillers. QByteArray::number keeps six significant digits by default, so a longer
// price would be rounded before it is ever parsed.
QByteArray stooqCsv(const char* symbol, double open, double close)
{
    return "Symbol,Date,Time,Open,High,Low,Close,Volume\r\n" + QByteArray(symbol) + ",2026-01-14,22:00:09,"
           + QByteArray::number(open) + ",1,1," + QByteArray::number(close) + ",100\r\n";
}

// The change is measured against previousClose: 150 and 100 give 50 %. longName goes into the JSON
// unescaped, so it must not contain quotes or backslashes.
QByteArray chartJson(double price, double previousClose, const char* longName = "Quoted Name")
{
    return QByteArray(R"({"chart":{"result":[{"meta":{"regularMarketPrice":)") + QByteArray::number(price)
           + R"(,"chartPreviousClose":)" + QByteArray::number(previousClose) + R"(,"longName":")" + longName
           + R"("}}],"error":null}})";
}

// Comparing whole pairs keeps parameters that merely end in "s=", such as "ids=", from matching.
// Without an "s" parameter the result is empty.
QByteArray stooqSymbolOf(const RecordedRequest& request)
{
    for (const QByteArray& pair : request.query().split('&')) {
        if (pair.startsWith("s="))
            return pair.mid(2);
    }
    return {};
}

// Members are built in declaration order and destroyed in reverse. The provider is declared last
// because its constructor takes the server's addresses, the client, the clock and the defaults,
// and it is gone before any of them.
class StocksProviderTest : public ::testing::Test {
protected:
    // The chart service gets a path prefix of its own, so one server can stand in for all three
    // services and still tell their requests apart. The prefix ends in a slash, and the expected
    // targets show that joining it must not double that slash.
    StocksProviderTest()
        : defaults(platform::UserDefaults::inMemory())
        , provider(*defaults, http, clock,
                   StocksServiceAddresses{server.baseUrl(), server.url("/chart-base/"), server.baseUrl()})
    {
    }

    // Writes the store directly, since saveSelectedTickers would also normalise the list and clear
    // lastFetch.
    void select(const QStringList& tickers) { defaults->setStringArray(stocks::kTickersKey, tickers); }

    // Stooq answers per symbol: a CSV quote, or whatever the handler gives.
    void stooqAnswers(std::function<ScriptedResponse(const QByteArray& symbol)> answer)
    {
        server.route("GET", kStooqPath, [answer](const RecordedRequest& r) { return answer(stooqSymbolOf(r)); });
    }

    // Relies on fetchQuotes raising isLoading before it returns; otherwise the wait would end at
    // once. An unforced fetch that is not yet due never starts loading, so this still returns
    // true, and callers have to check the request count to know that something was sent.
    bool fetchAndWait(bool force = true)
    {
        provider.fetchQuotes(force);
        return testing::waitUntil([this] { return !provider.isLoading(); });
    }

    QStringList fetchedTickers() const
    {
        QStringList tickers;
        for (const StockData& quote : provider.stocks())
            tickers.append(quote.ticker);
        return tickers;
    }

    LoopbackHttpServer server;
    platform::HttpClient http;
    platform::FakeClock clock;
    std::unique_ptr<platform::UserDefaults> defaults;
    StocksProvider provider;
};

TEST_F(StocksProviderTest, EachSourceIsAskedVerbatimAndQuotesComeInSavedOrder)
{
    // One ticker for each route: a stock answered by its first source, a coin from the coin
    // service, and a commodity whose N/D answer sends it on to the chart service.
    select({QStringLiteral("AAPL"), QStringLiteral("BTC"), QStringLiteral("XAU")});
    stooqAnswers([](const QByteArray& symbol) {
        if (symbol == "aapl.us")
            return ScriptedResponse::text(stooqCsv("AAPL.US", 200, 210));
        return ScriptedResponse::text(
            "Symbol,Date,Time,Open,High,Low,Close,Volume\r\nXAUUSD,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n");
    });
    server.route(
        "GET", kCoinPath,
        ScriptedResponse::json(
            R"([{"name":"Bitcoin","current_price":50000,"price_change_24h":-500,"price_change_percentage_24h":-0.99}])"));
    // The chart symbol is GC=F, and its equals sign has to reach the server percent-encoded.
    server.route("GET", "/chart-base" + kChartPrefix + "GC%3DF",
                 ScriptedResponse::json(chartJson(2000, 1990, "Gold Jan 26")));

    ASSERT_TRUE(fetchAndWait());
    // Tickers go out side by side, so only each ticker's own order is fixed: the fallback after its
    // first source.
    QList<QByteArray> expectedTargets = {
        "/q/l/?s=aapl.us&f=sd2t2ohlcv&h=&e=csv",
        "/api/v3/coins/markets?vs_currency=usd&ids=bitcoin&order=market_cap_desc&per_page=1&page=1&sparkline=false",
        "/q/l/?s=xauusd&f=sd2t2ohlcv&h=&e=csv",
        "/chart-base/v8/finance/chart/GC%3DF?interval=1d&range=5d",
    };
    QList<QByteArray> targets;
    for (const RecordedRequest& request : server.requests()) {
        targets.append(request.target);
        EXPECT_EQ(request.header("User-Agent"), StocksProvider::kUserAgent);
    }
    // Has to run before the sort, which destroys the arrival order. indexOf gives -1 for a request
    // that was never made, and the full comparison below catches that case.
    EXPECT_LT(targets.indexOf(expectedTargets[2]), targets.indexOf(expectedTargets[3]));
    std::sort(targets.begin(), targets.end());
    std::sort(expectedTargets.begin(), expectedTargets.end());
    ASSERT_EQ(targets, expectedTargets);
    ASSERT_EQ(fetchedTickers(), (QStringList{QStringLiteral("AAPL"), QStringLiteral("BTC"), QStringLiteral("XAU")}));
    const StockData& apple = provider.stocks()[0];
    // The CSV carries no name, so this one comes from the preset. The gold quote further down
    // takes the longName of the chart answer instead.
    EXPECT_EQ(apple.name, QStringLiteral("Apple"));
    EXPECT_DOUBLE_EQ(apple.price, 210);
    EXPECT_DOUBLE_EQ(apple.changeAmount, 10);
    EXPECT_DOUBLE_EQ(apple.changePercentage, 5);
    EXPECT_EQ(provider.stocks()[1], (StockData{QStringLiteral("BTC"), QStringLiteral("Bitcoin"), 50000, -500, -0.99}));
    EXPECT_EQ(provider.stocks()[2].name, QStringLiteral("Gold Jan 26"));
    EXPECT_FALSE(provider.error());
    // The fake clock has not been advanced, so the time of the fetch and the current time are
    // exactly equal.
    EXPECT_EQ(provider.lastFetch(), clock.now());
}

TEST_F(StocksProviderTest, TickersGoOutSideBySideAFewAtATime)
{
    select({QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA"), QStringLiteral("TSLA"),
            QStringLiteral("AMZN")});
    // Answers slow enough that no ticker is done while the count is looked at, even on a busy machine.
    stooqAnswers(
        [](const QByteArray&) { return ScriptedResponse::text(stooqCsv("X", 1, 2)).after(std::chrono::seconds(3)); });
    provider.fetchQuotes(true);
    ASSERT_TRUE(server.waitForRequests(StocksProvider::kTickersAtOnce));
    // A condition that is never true turns the wait into a plain pause, which gives a request
    // beyond the limit time to show up before the count is checked.
    testing::waitUntil([] { return false; }, 300);
    EXPECT_EQ(server.requestCount(), StocksProvider::kTickersAtOnce) << "more than the limit at once";
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    // One request per ticker: each first source did answer, however slowly, so no fallback was
    // needed.
    EXPECT_EQ(server.requestCount(), 5);
    EXPECT_EQ(provider.stocks().size(), 5);
}

// A network that trickles: every answer comes a few bytes at a time, far slower than any request's
// own limit allows for. The refresh ends at its one deadline with what it has, each ticker having had
// its fallback, instead of a minute per request one ticker after another.
TEST_F(StocksProviderTest, ATricklingNetworkCostsOneDeadlineForTheWholeRefresh)
{
    using namespace std::chrono_literals;
    select({QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA"), QStringLiteral("TSLA")});
    // "chart" is what the fallback sends, and "quotes" is how many of the four tickers should end
    // up with a real quote.
    struct Case {
        const char* name;
        ScriptedResponse chart;
        std::chrono::milliseconds deadline;
        qsizetype quotes;
    };
    // The second deadline leaves the last ticker's fallback seconds to answer on a loaded machine.
    const QList<Case> cases = {
        {"both sources trickle", ScriptedResponse::json(chartJson(150, 100)).dripped(300ms), 2s, 0},
        {"the fallback answers in time", ScriptedResponse::json(chartJson(150, 100)), 8s, 4},
    };
    // The row without quotes has to come first. The provider keeps quotes from an earlier refresh,
    // so after the other row a failed refresh would still show four of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        provider.setRefreshDeadline(c.deadline);
        // Dropping the routes and the recorded requests makes the counts below belong to this row
        // alone.
        server.clearRoutes();
        server.clearRequests();
        // The first source trickles in both rows, so any quote has to come from the chart service.
        // Four quotes within 8 s are only possible if the provider gives up on the first source
        // well before the deadline.
        stooqAnswers([](const QByteArray& symbol) {
            return ScriptedResponse::text(stooqCsv(symbol.toUpper().constData(), 100, 101)).dripped(300ms);
        });
        server.route([](const RecordedRequest& r) { return r.path().startsWith("/chart-base" + kChartPrefix); },
                     [chart = c.chart](const RecordedRequest&) { return chart; });
        QElapsedTimer elapsed;
        elapsed.start();
        provider.fetchQuotes(true);
        // Without the deadline this takes minutes; with it, a couple of seconds (slack for a loaded machine).
        ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
        EXPECT_LT(elapsed.elapsed(), 20000);
        // The first few go out at once; when they trickle to the deadline, the last may never start.
        const qsizetype asked = server.requestsTo(kStooqPath).size();
        EXPECT_GE(asked, StocksProvider::kTickersAtOnce);
        EXPECT_LE(asked, 4);
        // A ticker that gets its fallback quote makes room for the next one, so here the fourth
        // must have been asked. In the other row it may still be waiting when the deadline ends
        // the refresh.
        if (c.quotes > 0) {
            EXPECT_EQ(asked, 4) << "every ticker was asked";
        }
        // Every ticker stays listed; those without a quote say so.
        EXPECT_EQ(provider.stocks().size(), 4);
        EXPECT_EQ(std::count_if(provider.stocks().cbegin(), provider.stocks().cend(),
                                [](const StockData& quote) { return !quote.missing; }),
                  c.quotes);
        if (c.quotes == 0) {
            EXPECT_TRUE(provider.error().has_value());
            EXPECT_TRUE(provider.error()->startsWith(QStringLiteral("Failed to load ")));
        } else {
            EXPECT_FALSE(provider.error());
        }
    }
    // Once the deadline has passed nothing more of that refresh arrives or is sent.
    const int sent = server.requestCount();
    // Another plain pause, long enough for a leftover request or a late answer to show itself.
    testing::waitUntil([] { return false; }, 500);
    EXPECT_EQ(server.requestCount(), sent);
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(StocksProviderTest, AFailingFirstSourceFallsBackToTheChartService)
{
    struct Case {
        const char* what;
        ScriptedResponse stooq;
    };
    // Each row makes the first source unusable in a different way. The 503 row carries a valid
    // quote, so the status alone must reject it. The blank before 200 shows that numbers are not
    // trimmed, and the two stray bytes after an otherwise good line reject the whole body.
    const QList<Case> cases = {
        {"no quote (N/D)",
         ScriptedResponse::text("Symbol,Date,Time,Open,High,Low,Close,Volume\nAAPL.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D\n")},
        {"rate-limit notice", ScriptedResponse::text("Exceeded the daily hits LIMIT")},
        {"HTTP error", ScriptedResponse::text(stooqCsv("AAPL.US", 1, 2), 503)},
        {"malformed CSV", ScriptedResponse::text("Symbol,Date\nAAPL.US,2026-01-14\n")},
        {"blank-padded number", ScriptedResponse::text("h\nAAPL.US,2026-01-14,22:00, 200,1,1,210,1\n")},
        {"not UTF-8", ScriptedResponse::text(QByteArray("h\nAAPL.US,2026-01-14,22:00,200,1,1,210,1\n\xff\xfe"))},
        {"dropped connection", ScriptedResponse::noAnswer()},
    };
    select({QStringLiteral("AAPL")});
    // Set once, outside the loop, because the fallback answers the same way for every row.
    server.route("GET", "/chart-base" + kChartPrefix + "AAPL", ScriptedResponse::json(chartJson(150, 100)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        server.route("GET", kStooqPath, c.stooq);
        ASSERT_TRUE(fetchAndWait());
        // The network layer may resend a GET once on a connection the server dropped.
        ASSERT_GE(server.requestCount(), 2);
        // Written relative to the total so that a resend does not matter: exactly one request goes
        // to the chart service and the rest to the first source, such as 2 of 3 when the dropped
        // connection is tried again.
        EXPECT_EQ(server.requestsTo(kStooqPath).size(), server.requestCount() - 1);
        EXPECT_TRUE(server.lastRequest().target.startsWith("/chart-base/v8/finance/chart/AAPL?"));
        ASSERT_EQ(provider.stocks().size(), 1);
        // 50 % can only be the chart's 150 against 100, which shows where the quote came from.
        EXPECT_DOUBLE_EQ(provider.stocks()[0].changePercentage, 50);
        EXPECT_FALSE(provider.error());
    }
}

TEST_F(StocksProviderTest, EverySourceFailingReportsTheLastTickerAndKeepsTheLastQuotes)
{
    select({QStringLiteral("AAPL"), QStringLiteral("BTC")});
    stooqAnswers([](const QByteArray&) { return ScriptedResponse::text(stooqCsv("AAPL.US", 100, 101)); });
    server.route("GET", kCoinPath, ScriptedResponse::json(R"([{"current_price":10}])"));
    ASSERT_TRUE(fetchAndWait());
    ASSERT_EQ(fetchedTickers(), (QStringList{QStringLiteral("AAPL"), QStringLiteral("BTC")}));
    EXPECT_EQ(provider.stocks()[1].name, QStringLiteral("BTC")); // no name: the ticker

    // The network goes away: both tickers fail, the error names the last one, the quotes stay.
    server.clearRoutes();
    // No chart route is set either, so AAPL gets no quote from its fallback.
    stooqAnswers([](const QByteArray&) { return ScriptedResponse::text("", 500); });
    server.route("GET", kCoinPath, ScriptedResponse::json("[]"));
    ASSERT_TRUE(fetchAndWait());
    // The error has room for one ticker, and the last failure in saved order wins, so AAPL's
    // failure is not reported.
    EXPECT_EQ(provider.error(), QStringLiteral("Failed to load BTC"));
    EXPECT_EQ(fetchedTickers(), (QStringList{QStringLiteral("AAPL"), QStringLiteral("BTC")}));

    // Once a ticker is dropped from the list, its stale quote goes too.
    select({QStringLiteral("BTC")});
    // This refresh fails too, so the BTC quote is still the one from the first fetch. AAPL
    // disappears because it left the saved list, not because new quotes replaced the old ones.
    ASSERT_TRUE(fetchAndWait());
    EXPECT_EQ(fetchedTickers(), QStringList{QStringLiteral("BTC")});
}

// A slow service leaves the last tickers of a refresh past its deadline. None of them vanishes: a ticker
// fetched before keeps that quote, marked stale, and one never fetched is named in the error.
TEST_F(StocksProviderTest, ATickerARefreshCouldNotFetchKeepsItsLastQuoteOrIsNamed)
{
    select({QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("TSLA")});
    // Closes at 101 here and at 202 in the next refresh, so a price alone tells which refresh a
    // quote came from.
    stooqAnswers(
        [](const QByteArray& symbol) { return ScriptedResponse::text(stooqCsv(symbol.constData(), 100, 101)); });
    ASSERT_TRUE(fetchAndWait());
    ASSERT_EQ(provider.stocks().size(), 3);

    // The next refresh: TSLA's answers come after the deadline, AMZN is new and never answered either.
    select({QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("TSLA"), QStringLiteral("AMZN")});
    provider.setRefreshDeadline(std::chrono::seconds(2));
    server.clearRoutes();
    stooqAnswers([](const QByteArray& symbol) {
        ScriptedResponse quote = ScriptedResponse::text(stooqCsv(symbol.constData(), 200, 202));
        if (symbol == "aapl.us" || symbol == "msft.us")
            return quote;
        // 60 s is far beyond the 2 s deadline, so TSLA and AMZN cannot get an answer in time.
        return quote.after(std::chrono::seconds(60));
    });
    // The fallback has to be just as slow, or it would give TSLA a fresh quote and nothing would
    // be stale.
    server.route([](const RecordedRequest& r) { return r.path().startsWith("/chart-base" + kChartPrefix); },
                 [](const RecordedRequest&) { return ScriptedResponse::noAnswer().after(std::chrono::seconds(60)); });
    provider.fetchQuotes(true);
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));

    ASSERT_EQ(fetchedTickers(), (QStringList{QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("TSLA"),
                                             QStringLiteral("AMZN")}));
    // AMZN holds its place in the saved order although it has nothing to show, so the position in
    // the list does not depend on what was fetched.
    EXPECT_TRUE(provider.stocks()[3].missing) << "never fetched: shown as such";
    EXPECT_FALSE(provider.stocks()[0].stale);
    EXPECT_DOUBLE_EQ(provider.stocks()[0].price, 202);
    EXPECT_TRUE(provider.stocks()[2].stale);
    EXPECT_DOUBLE_EQ(provider.stocks()[2].price, 101) << "the last quote, kept";
    EXPECT_EQ(provider.error(), QStringLiteral("Failed to load AMZN"));

    // All answering again: nothing stale, no error.
    provider.setRefreshDeadline(StocksProvider::kRefreshDeadline);
    server.clearRoutes();
    stooqAnswers([](const QByteArray& symbol) { return ScriptedResponse::text(stooqCsv(symbol.constData(), 1, 2)); });
    // Runs under the default deadline again, so the short one set above cannot cut this refresh
    // off on a slow machine.
    ASSERT_TRUE(fetchAndWait());
    ASSERT_EQ(provider.stocks().size(), 4);
    EXPECT_TRUE(std::none_of(provider.stocks().cbegin(), provider.stocks().cend(),
                             [](const StockData& quote) { return quote.stale; }));
    EXPECT_FALSE(provider.error());
}

TEST_F(StocksProviderTest, ATimedOutRequestFailsThatSourceOnly)
{
    provider.setRequestTimeout(std::chrono::milliseconds(100));
    select({QStringLiteral("ETH")});
    server.route("GET", kCoinPath, ScriptedResponse::json("[]").after(std::chrono::milliseconds(1000)));
    ASSERT_TRUE(fetchAndWait());
    EXPECT_EQ(provider.error(), QStringLiteral("Failed to load ETH"));
    // A ticker that has never had a quote is still listed, as an entry flagged missing, so the
    // list is not empty after a failure.
    ASSERT_EQ(provider.stocks().size(), 1);
    EXPECT_TRUE(provider.stocks().first().missing);
}

TEST_F(StocksProviderTest, TickersWithoutPresetAreSkippedSilently)
{
    select({QStringLiteral("AAPL"), QStringLiteral("FOO")});
    stooqAnswers([](const QByteArray&) { return ScriptedResponse::text(stooqCsv("AAPL.US", 1, 1)); });
    ASSERT_TRUE(fetchAndWait());
    // FOO has no preset and therefore no source to ask, so the single request is AAPL's.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(fetchedTickers(), QStringList{QStringLiteral("AAPL")});
    EXPECT_FALSE(provider.error());

    select({QStringLiteral("FOO")});
    ASSERT_TRUE(fetchAndWait());
    // With no usable ticker left there is none to name, so the general message appears. As long as
    // another ticker delivered a quote, the unknown one caused no error at all.
    EXPECT_EQ(provider.error(), QStringLiteral("Could not load prices"));
    EXPECT_TRUE(provider.stocks().isEmpty());
    EXPECT_TRUE(provider.lastFetch());
}

TEST_F(StocksProviderTest, AnEmptyListClearsTheQuotesWithoutARequest)
{
    select({QStringLiteral("AAPL")});
    stooqAnswers([](const QByteArray&) { return ScriptedResponse::text(stooqCsv("AAPL.US", 1, 1)); });
    ASSERT_TRUE(fetchAndWait());
    server.clearRequests();
    // The blank entry is trimmed away on reading, which makes this an empty list.
    select({QStringLiteral("  ")});
    provider.fetchQuotes(true);
    // Checked straight after the call, without waiting: an empty list is dealt with inside
    // fetchQuotes and never starts loading.
    EXPECT_FALSE(provider.isLoading());
    EXPECT_TRUE(provider.stocks().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(StocksProviderTest, UnforcedFetchWaitsForTheIntervalOnTheClock)
{
    select({QStringLiteral("AAPL")});
    stooqAnswers([](const QByteArray&) { return ScriptedResponse::text(stooqCsv("AAPL.US", 1, 1)); });
    ASSERT_TRUE(fetchAndWait());
    ASSERT_EQ(server.requestCount(), 1);

    // No interval is stored, so the default of 60 s applies. 59 s is too early, and one more
    // second makes exactly 60, which already counts as due.
    clock.advanceSeconds(59);
    provider.fetchQuotes(false);
    EXPECT_FALSE(provider.isLoading());
    clock.advanceSeconds(1);
    ASSERT_TRUE(fetchAndWait(false));
    EXPECT_EQ(server.requestCount(), 2);

    // A shorter interval takes effect at once; a forced fetch ignores it.
    defaults->setInteger(stocks::kUpdateIntervalKey, 5);
    // 4 s is still short of the new 5 s interval, so the unforced fetch is refused while the
    // forced one goes out.
    clock.advanceSeconds(4);
    provider.fetchQuotes(false);
    EXPECT_FALSE(provider.isLoading());
    ASSERT_TRUE(fetchAndWait(true));
    EXPECT_EQ(server.requestCount(), 3);

    // Saving the list lets the next unforced fetch run at once.
    provider.saveSelectedTickers({QStringLiteral("aapl")});
    // Clearing lastFetch is what opens the way: the clock has not moved since the forced fetch, so
    // the interval alone would still hold the next one back.
    EXPECT_FALSE(provider.lastFetch());
    ASSERT_TRUE(fetchAndWait(false));
    EXPECT_EQ(server.requestCount(), 4);
}

TEST_F(StocksProviderTest, AFetchWhileOneRunsIsDroppedEvenWhenForced)
{
    select({QStringLiteral("AAPL")});
    stooqAnswers([](const QByteArray&) {
        return ScriptedResponse::text(stooqCsv("AAPL.US", 1, 1)).after(std::chrono::milliseconds(100));
    });
    // Counts changes in both directions: one refresh gives two signals, up and down. A second
    // refresh would raise the count to four.
    QSignalSpy loading(&provider, &StocksProvider::isLoadingChanged);
    provider.fetchQuotes(true);
    provider.fetchQuotes(true);
    provider.toggleTicker(QStringLiteral("MSFT")); // saves, but its forced fetch is dropped
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    // The running refresh works from the list it read at its start, so MSFT is saved but not asked
    // for until a later fetch.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(loadSelectedTickers(*defaults), (QStringList{QStringLiteral("AAPL"), QStringLiteral("MSFT")}));
}

TEST_F(StocksProviderTest, ToggleRemovesCaseInsensitivelyOrAppendsUpperCasedThenFetches)
{
    select({QStringLiteral("AAPL"), QStringLiteral("MSFT")});
    stooqAnswers([](const QByteArray&) { return ScriptedResponse::text(stooqCsv("X", 1, 1)); });
    provider.toggleTicker(QStringLiteral("aapl"));
    // Reads the raw array instead of using loadSelectedTickers, which would upper-case the entries
    // itself and hide what was really written.
    EXPECT_EQ(defaults->stringArray(stocks::kTickersKey), QStringList{QStringLiteral("MSFT")});
    // The wait is needed before the next toggle, whose fetch would otherwise be dropped because
    // one is still running.
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    EXPECT_EQ(server.requestCount(), 1);

    provider.toggleTicker(QStringLiteral("tsla"));
    EXPECT_EQ(defaults->stringArray(stocks::kTickersKey),
              (QStringList{QStringLiteral("MSFT"), QStringLiteral("TSLA")}));
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    // One request for MSFT after the first toggle, then MSFT and TSLA after the second, makes
    // three.
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(StocksProviderTest, AnUnreadableStoredListIsSetAsideBeforeTheFirstSave)
{
    defaults->setObject(stocks::kTickersKey, QStringLiteral("AAPL,MSFT"));
    provider.saveSelectedTickers({QStringLiteral("msft")});
    // The old value is kept in its original form under a second key, so a save does not destroy
    // data that the reader could not understand.
    EXPECT_EQ(defaults->object(stocks::kTickersKey + QStringLiteral(".unreadable")),
              QVariant(QStringLiteral("AAPL,MSFT")));
    EXPECT_EQ(defaults->stringArray(stocks::kTickersKey), QStringList{QStringLiteral("MSFT")});

    // A readable list is simply replaced; the kept copy is not touched again.
    provider.saveSelectedTickers({QStringLiteral("v")});
    // By now the stored value is a proper list, so nothing is set aside. Copying again would
    // overwrite the only copy of the original value.
    EXPECT_EQ(defaults->object(stocks::kTickersKey + QStringLiteral(".unreadable")),
              QVariant(QStringLiteral("AAPL,MSFT")));
}

TEST(StocksParsers, StooqCsvReadsOpenAndClose)
{
    using P = std::optional<std::pair<double, double>>;
    // Open is the fourth field and close the seventh; volume may be missing, so "X,d,t,1,2,3,4"
    // gives 1 and 4. Blank lines are skipped, the first line with text counts as the header
    // whatever it says, and U+2028 also ends a line. "n/d" rejects the line in lower case too,
    // even when its prices are readable.
    const struct {
        const char* body;
        P expected;
    } cases[] = {
        {"Symbol,Date,Time,Open,High,Low,Close,Volume\r\nAAPL.US,2026-01-14,22:00:09,200.5,1,1,210.25,9\r\n",
         P({200.5, 210.25})},
        {"\n\nheader\n\nX,2026-01-14,t,1,2,3,4\n", P({1, 4})},
        {"header\u2028X,d,t,1,2,3,4", P({1, 4})},
        {"header\nX,n/d,t,1,2,3,4", std::nullopt},
        {"header\nX,d,t,1,2,3", std::nullopt},
        {"header\nX,d,t,,2,3,4", std::nullopt},
        {"header only", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(StocksProvider::parseStooqCSV(QString::fromUtf8(c.body)), c.expected);
    }
}

TEST(StocksParsers, ChartQuoteFallsBackForReferenceAndName)
{
    auto parse = [](const char* json) {
        return StocksProvider::parseChartQuote(QByteArray(json), QStringLiteral("SPY"), QStringLiteral("S&P 500 ETF"));
    };
    // Without a reference price the change is 0 and the quote is still valid. The name comes from
    // longName, then shortName, then the name passed in. Each is trimmed first, so the blank
    // longName is passed over and " SPDR " becomes "SPDR".
    const auto noReference =
        parse(R"({"chart":{"result":[{"meta":{"regularMarketPrice":500,"longName":"  ","shortName":" SPDR "}}]}})");
    ASSERT_TRUE(noReference);
    EXPECT_EQ(noReference->changeAmount, 0);
    EXPECT_EQ(noReference->changePercentage, 0);
    EXPECT_EQ(noReference->name, QStringLiteral("SPDR"));

    // previousClose serves as the reference when chartPreviousClose is absent: 110 against 100 is
    // 10 %. The shortName is only a line break and trims to nothing, which leaves the preset name.
    const auto previousClose =
        parse(R"({"chart":{"result":[{"meta":{"regularMarketPrice":110,"previousClose":100,"shortName":"\n"}}]}})");
    ASSERT_TRUE(previousClose);
    EXPECT_DOUBLE_EQ(previousClose->changePercentage, 10);
    EXPECT_EQ(previousClose->name, QStringLiteral("S&P 500 ETF"));

    // Dividing by a reference of 0 would give infinity, so the percentage is 0 instead.
    const auto zeroReference =
        parse(R"({"chart":{"result":[{"meta":{"regularMarketPrice":5,"chartPreviousClose":0}}]}})");
    ASSERT_TRUE(zeroReference);
    EXPECT_EQ(zeroReference->changePercentage, 0);

    // The price must be a JSON number: a string or a boolean is not converted. A wrong type at any
    // level of the nesting gives no quote rather than one with a price of 0.
    for (const char* bad : {R"({"chart":{"result":[{"meta":{"regularMarketPrice":"500"}}]}})",
                            R"({"chart":{"result":[{"meta":{"regularMarketPrice":true}}]}})",
                            R"({"chart":{"result":[]}})", R"({"chart":{"result":[{"meta":[]}]}})",
                            R"({"chart":{"result":[{"meta":{}}, 3]}})", R"({"chart":null})", R"([])", "not json"}) {
        EXPECT_FALSE(parse(bad)) << bad;
    }
}

TEST(StocksParsers, CoinMarketTakesNumbersOnly)
{
    const auto full = StocksProvider::parseCoinMarket(
        R"([{"name":"Solana","current_price":150.5,"price_change_24h":"3","price_change_percentage_24h":2}])",
        QStringLiteral("SOL"));
    ASSERT_TRUE(full);
    // The change is the string "3", so it counts as 0 while the rest of the quote stands. Only the
    // price is required, as the string "150" below shows by losing the whole quote.
    EXPECT_EQ(*full, (StockData{QStringLiteral("SOL"), QStringLiteral("Solana"), 150.5, 0, 2}));
    // The name is taken as sent, blanks included, unlike the names from the chart service.
    EXPECT_EQ(StocksProvider::parseCoinMarket(R"([{"name":"  Sol ","current_price":1}])", QStringLiteral("SOL"))->name,
              QStringLiteral("  Sol "));
    for (const char* bad : {"[]", R"([{"current_price":"150"}])", R"({"current_price":1})", R"([1])"})
        EXPECT_FALSE(StocksProvider::parseCoinMarket(bad, QStringLiteral("SOL"))) << bad;
}

TEST(StocksParsers, JsonNumbersAndCommoditySymbols)
{
    EXPECT_EQ(jsonNumberValue(QJsonValue(3)), 3.0);
    EXPECT_EQ(jsonNumberValue(QJsonValue(2.5)), 2.5);
    EXPECT_FALSE(jsonNumberValue(QJsonValue(QStringLiteral("2.5"))));
    EXPECT_FALSE(jsonNumberValue(QJsonValue(true)));
    // A default-constructed QJsonValue is JSON null, which must give no number rather than 0.
    EXPECT_FALSE(jsonNumberValue(QJsonValue()));
    // The chart symbol cannot be derived from the ticker: HG becomes HG=F, but CB becomes BZ=F.
    // The lookup ignores case and gives nothing for a ticker that is not a commodity.
    EXPECT_EQ(chartSymbolForCommodity(QStringLiteral("cb")), QStringLiteral("BZ=F"));
    EXPECT_EQ(chartSymbolForCommodity(QStringLiteral("HG")), QStringLiteral("HG=F"));
    EXPECT_FALSE(chartSymbolForCommodity(QStringLiteral("AAPL")));
}

} // namespace
} // namespace tessarine::widgets::market
