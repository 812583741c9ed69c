/*
 * Checks how exchange rates are read, fetched, kept and turned into the palette's conversion rows.
 * The parser tests feed documents straight to EcbFxRatesXmlParser. The store tests run
 * CurrencyRatesStore against a loopback server with scripted replies and a fake clock, so the
 * waits of a minute and of twelve hours pass by advancing the clock. A refresh starts at once but
 * ends later, so a test calls refreshIfNeeded or makes a query, waits until the store is idle, and
 * then reads its rates, its error and the server's request count.
 */
#include "palette/CurrencyRatesStore.h"

#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include "platform/clock/Clock.h"
#include "platform/net/HttpClient.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tessarine;
using namespace tessarine::palette;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;

namespace {

const QByteArray kPath = "/stats/eurofxref/eurofxref-daily.xml";

// Thirteen entries, of which nine are valid. The other four each break one rule: a number with
// trailing text, a negative rate, a rate that is not a number, and a code longer than three
// letters. The amounts expected further down are worked out from these rates, so changing one
// changes those rows as well.
const QByteArray kGoodDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <gesmes:subject>Reference rates</gesmes:subject>
  <Cube>
    <Cube time="2026-01-14">
      <Cube currency="USD" rate="1.25"/>
      <Cube currency="JPY" rate="160"/>
      <Cube currency="GBP" rate="0.8"/>
      <Cube currency="CHF" rate="0.95"/>
      <Cube currency="CAD" rate="1.5"/>
      <Cube currency="ZAR" rate="20"/>
      <Cube currency="EGP" rate="40"/>
      <Cube currency="ERN" rate="18"/>
      <cube currency="sek" rate="11.5"/>
      <Cube currency="BAD" rate="1.2x"/>
      <Cube currency="NEG" rate="-3"/>
      <Cube currency="NAN" rate="nan"/>
      <Cube currency="TOOLONG" rate="2"/>
    </Cube>
  </Cube>
</gesmes:Envelope>)";

TEST(EcbFxRatesXmlParser, KeepsValidRatesOnly)
{
    const auto rates = EcbFxRatesXmlParser::parse(kGoodDocument);
    ASSERT_TRUE(rates.has_value()) << rates.error().toStdString();
    EXPECT_EQ(rates->value(QStringLiteral("USD")), 1.25);
    EXPECT_EQ(rates->value(QStringLiteral("SEK")), 11.5); // any-case element, code upper-cased
    for (const char* refused : {"BAD", "NEG", "NAN", "TOOLONG"})
        EXPECT_FALSE(rates->contains(QString::fromLatin1(refused))) << refused;
    // Thirteen entries less the four refused ones. The euro is not among them: the document does
    // not list it, and the store adds it.
    EXPECT_EQ(rates->size(), 9);
}

TEST(EcbFxRatesXmlParser, RefusesBrokenAndEmptyDocuments)
{
    // The first document holds a usable USD rate before it breaks off, and is still refused as a
    // whole. The second is well formed but has no rates, as a network's sign-in page would.
    for (const QByteArray& document :
         {QByteArray("<Cube><Cube currency=\"USD\" rate=\"1.2\">"),
          QByteArray("<html><body>Sign in to the network</body></html>"), QByteArray("not xml at all"), QByteArray()}) {
        EXPECT_FALSE(EcbFxRatesXmlParser::parse(document).has_value()) << document.constData();
    }
}

// The store is built from the server, the client and the clock, so it is declared after them and
// destroyed before them.
class CurrencyStoreTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    platform::HttpClient http;
    platform::FakeClock clock;
    CurrencyRatesStore store{http, clock, server.baseUrl()};

    // Returns false when the wait runs out, so callers assert on it before they read any result.
    bool waitIdle()
    {
        return tessarine::testing::waitUntil([&] { return !store.isRefreshing(); });
    }

    // Not a plain read: asking for conversions can itself start a fetch when the rates are missing
    // and a retry is due.
    QStringList titles(const QString& query)
    {
        QStringList list;
        for (const ConversionPair& pair : currencyConversions(store, query))
            list.append(pair.title);
        return list;
    }
};

TEST_F(CurrencyStoreTest, FetchesOnceAndRefreshesAfterTwelveHours)
{
    server.route("GET", kPath, ScriptedResponse::text(kGoodDocument));
    store.refreshIfNeeded();
    // The flag is already set when the call returns, which is what lets waitIdle wait for the end
    // of this fetch.
    EXPECT_TRUE(store.isRefreshing());
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(store.lastUpdated().has_value());
    // The euro is quoted against itself at 1, so conversions from or to it need no special case.
    EXPECT_EQ(store.eurQuotedRates().value(QStringLiteral("EUR")), 1.0);
    EXPECT_EQ(store.eurQuotedRates().value(QStringLiteral("USD")), 1.25);
    EXPECT_EQ(server.requestCount(), 1);

    // Twelve hours are 43,200 seconds. At 43,199 the rates still count as fresh, and the one
    // second added below makes them due.
    clock.advanceSeconds(43199);
    store.refreshIfNeeded();
    EXPECT_FALSE(store.isRefreshing());
    clock.advanceSeconds(1);
    store.refreshIfNeeded();
    EXPECT_TRUE(store.isRefreshing());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(CurrencyStoreTest, FailuresKeepRatesAndWaitAMinuteBeforeTheNextTry)
{
    struct Failure {
        const char* what;
        ScriptedResponse response;
    };
    // The first reply carries a perfectly good document, so its status alone must refuse it. The
    // last one is padded past kMaxDocumentBytes.
    const Failure failures[] = {
        {"HTTP 500", ScriptedResponse::text(kGoodDocument, 500)},
        {"malformed XML", ScriptedResponse::text("<Cube><Cube currency=\"USD\"")},
        {"no rates", ScriptedResponse::text("<html>portal</html>")},
        {"oversized",
         ScriptedResponse::text(QByteArray(CurrencyRatesStore::kMaxDocumentBytes + 10, ' ') + kGoodDocument)},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        // Routes and requests are cleared on each round, so that the count of 1 below belongs to
        // this failure alone.
        server.clearRoutes();
        server.clearRequests();
        server.route("GET", kPath, failure.response);
        // An hour is well past the minute's wait left by the previous failure, so this round does
        // fetch.
        clock.advanceSeconds(3600);
        store.refreshIfNeeded();
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(store.lastError().has_value());
        EXPECT_FALSE(store.lastUpdated().has_value());
        // The single rate left is the euro's own.
        EXPECT_EQ(store.eurQuotedRates().size(), 1);
        // The status row says what happened instead of waiting for a fetch that is not coming.
        EXPECT_EQ(titles(QStringLiteral("100 usd")),
                  QStringList{QStringLiteral("Currency rates unavailable (offline?)")});
        // Still inside the minute, so no second request goes out. The count of 1 covers the
        // conversion query above as well, which must not fetch either.
        clock.advanceSeconds(59);
        store.refreshIfNeeded();
        EXPECT_FALSE(store.isRefreshing());
        EXPECT_EQ(server.requestCount(), 1);
    }
    // A minute after the last failure a query asks again.
    server.clearRoutes();
    server.route("GET", kPath, ScriptedResponse::text(kGoodDocument));
    clock.advanceSeconds(1);
    // The query starts the fetch and returns before the reply is in, so its one row reports
    // progress. The same kind of query gives a result once the store is idle.
    EXPECT_EQ(titles(QStringLiteral("100 usd")), QStringList{QStringLiteral("Fetching currency rates…")});
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(store.lastError().has_value());
    EXPECT_EQ(titles(QStringLiteral("100 usd to eur")), QStringList{QStringLiteral("100.00 USD = 80.00 EUR")});
}

TEST_F(CurrencyStoreTest, StalledReplyFailsAfterTheTimeout)
{
    // The reply would take 30 seconds and the timeout is 200 milliseconds, so the fetch ends by
    // timing out. The timeout is set before the refresh starts.
    server.route("GET", kPath, ScriptedResponse::text(kGoodDocument).after(std::chrono::seconds(30)));
    store.setRequestTimeout(std::chrono::milliseconds(200));
    store.refreshIfNeeded();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(store.lastError().has_value());
    EXPECT_FALSE(store.lastUpdated().has_value());
}

TEST_F(CurrencyStoreTest, AsksForTheDocumentUnderTheBasePath)
{
    // The base ends in a slash and the document's path begins with one. The route matches just one
    // slash between them, so joining the two must not double it.
    CurrencyRatesStore prefixed{http, clock, server.url("/mirror/")};
    server.route("GET", "/mirror" + kPath, ScriptedResponse::text(kGoodDocument));
    prefixed.refreshIfNeeded();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !prefixed.isRefreshing(); }));
    EXPECT_TRUE(prefixed.lastUpdated().has_value());
}

// An empty list of titles means that the query gives no rows at all.
struct CurrencyCase {
    const char* query;
    QStringList titles;
};

TEST_F(CurrencyStoreTest, ConversionRows)
{
    // GBP 0.8, USD 1.25, JPY 160, CHF 0.95, CAD 1.5 per euro.
    const auto rates = EcbFxRatesXmlParser::parse(kGoodDocument);
    ASSERT_TRUE(rates.has_value());
    // Fills the store without a fetch, so the queries below find fresh rates and send no request.
    store.applyRates(*rates);
    // An amount goes through the euro: 100 USD / 1.25 = 80 EUR, then 80 x 0.8 = 64 GBP or 80 x 160
    // = 12,800 JPY. Without a target there are five rows, with the source currency left out. A
    // partial target lists the codes that begin with it, in alphabetical order. Spaces are
    // optional, but upper-case queries, four-letter targets, a leading point and grouped digits
    // give nothing.
    const CurrencyCase cases[] = {
        {"100 usd",
         {"100.00 USD = 80.00 EUR", "100.00 USD = 64.00 GBP", "100.00 USD = 120.00 CAD", "100.00 USD = 12,800 JPY",
          "100.00 USD = 76.00 CHF"}},
        {"100 eur",
         {"100.00 EUR = 125.00 USD", "100.00 EUR = 80.00 GBP", "100.00 EUR = 150.00 CAD", "100.00 EUR = 16,000 JPY",
          "100.00 EUR = 95.00 CHF"}},
        {"100 usd to usd", {"100.00 USD = 100.00 USD"}},
        {"100 usd to gb", {"100.00 USD = 64.00 GBP"}},
        {"100 usd to e", {"100.00 USD = 3,200.00 EGP", "100.00 USD = 1,440.00 ERN", "100.00 USD = 80.00 EUR"}},
        {"100 usd in e", {"100.00 USD = 3,200.00 EGP", "100.00 USD = 1,440.00 ERN", "100.00 USD = 80.00 EUR"}},
        // Two letters no code begins with: codes holding them in order.
        {"100 usd to zr", {"100.00 USD = 1,600.00 ZAR"}},
        {"100 usd to zrx", {}},
        {"100 jpy to gbp", {"100 JPY = 0.50 GBP"}},
        {"0.5 usd to eur", {"0.50 USD = 0.40 EUR"}},
        {"100usdtoeur", {"100.00 USD = 80.00 EUR"}},
        {"100 USD TO EUR", {}},
        {"100 usd to euro", {}},
        {".5 usd", {}},
        {"1,000 usd", {}},
        {"100 xyz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(QString::fromUtf8(c.query)), c.titles) << c.query;
    const auto pairs = currencyConversions(store, QStringLiteral("100 usd to eur"));
    ASSERT_EQ(pairs.size(), 1);
    // The value is the converted side alone, without the amount that was typed.
    EXPECT_EQ(pairs[0].value, QStringLiteral("80.00 EUR"));
    EXPECT_EQ(server.requestCount(), 0); // rates were fresh
}

TEST(CurrencyFormat, FractionDigitsAndGrouping)
{
    EXPECT_EQ(formatCurrencyAmount(12.5, QStringLiteral("usd")), QStringLiteral("12.50 USD"));
    // The yen has no fraction digits, so 150.4 is rounded to 150.
    EXPECT_EQ(formatCurrencyAmount(150.4, QStringLiteral("JPY")), QStringLiteral("150 JPY"));
    EXPECT_EQ(formatCurrencyAmount(1234567.891, QStringLiteral("EUR")), QStringLiteral("1,234,567.89 EUR"));
    // A small negative amount that rounds to zero must not keep its minus sign.
    EXPECT_EQ(formatCurrencyAmount(-0.001, QStringLiteral("EUR")), QStringLiteral("0.00 EUR"));
    // Letters may be skipped but not reordered: Z and then R occur in ZAR, R and then Z do not.
    // The target "zr" in the conversion table relies on this.
    EXPECT_TRUE(isSubsequence(QStringLiteral("ZR"), QStringLiteral("ZAR")));
    EXPECT_FALSE(isSubsequence(QStringLiteral("RZ"), QStringLiteral("ZAR")));
}

} // namespace
