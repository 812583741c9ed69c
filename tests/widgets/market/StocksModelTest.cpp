/*
 * Checks the free functions of the stocks model: the preset tables, the lookups, the readers for
 * saved settings and the ordering of quotes. The settings tests share one pattern: they write a
 * raw value into an in-memory UserDefaults store and check what the reader makes of it, so values
 * of the wrong type are covered as well as good ones. Each of these tests builds its own store, so
 * none depends on another having run.
 */
#include "widgets/market/StocksModel.h"

#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessarine::widgets::market {
namespace {

using platform::UserDefaults;

StockData quote(const QString& ticker)
{
    return StockData{ticker, ticker, 1, 0, 0};
}

QStringList tickersOf(const QList<StockData>& quotes)
{
    QStringList tickers;
    for (const StockData& q : quotes)
        tickers.append(q.ticker);
    return tickers;
}

TEST(StocksModel, PresetTablesHoldTheTwentySixEntriesInOrder)
{
    EXPECT_EQ(stockPresets().size(), 10);
    EXPECT_EQ(etfPresets().size(), 4);
    EXPECT_EQ(cryptoPresets().size(), 6);
    EXPECT_EQ(commodityPresets().size(), 6);
    ASSERT_EQ(allPresets().size(), 26);
    EXPECT_EQ(allPresets().first().ticker, QStringLiteral("AAPL"));
    // Ten stocks fill indexes 0 to 9, so index 10 must be the first ETF; a table added or
    // reordered in front of it shows up here.
    EXPECT_EQ(allPresets()[10].ticker, QStringLiteral("SPY"));
    EXPECT_EQ(allPresets().last().ticker, QStringLiteral("HG"));
    for (const PresetItem& item : allPresets()) {
        // Comparing the two booleans checks both directions: a crypto entry without an id fails,
        // and so does any other entry that carries one.
        EXPECT_EQ(item.coinGeckoId.has_value(), item.type == AssetType::crypto) << item.ticker.toStdString();
        EXPECT_EQ(item.stooqSymbol.has_value(), item.type == AssetType::commodity) << item.ticker.toStdString();
    }
}

TEST(StocksModel, FindPresetIgnoresCase)
{
    const struct {
        const char* ticker;
        const char* name;
    } cases[] = {{"btc", "Bitcoin"}, {"xau", "Gold (oz)"}, {"V", "Visa"}, {"jnj", "Johnson & Johnson"}};
    for (const auto& c : cases) {
        const auto preset = findPreset(QString::fromLatin1(c.ticker));
        ASSERT_TRUE(preset) << c.ticker;
        EXPECT_EQ(preset->name, QString::fromLatin1(c.name));
    }
    EXPECT_FALSE(findPreset(QStringLiteral("FOO")));
    EXPECT_EQ(findPreset(QStringLiteral("xrp"))->coinGeckoId, QStringLiteral("ripple"));
    EXPECT_EQ(findPreset(QStringLiteral("cb"))->stooqSymbol, QStringLiteral("cb.f"));
}

TEST(StocksModel, AssetTypesRoundTripTheirRawValues)
{
    for (AssetType type : {AssetType::stock, AssetType::etf, AssetType::crypto, AssetType::commodity})
        EXPECT_EQ(assetTypeFromString(toString(type)), type);
    // Raw values match by exact case, unlike the tickers in findPreset.
    EXPECT_FALSE(assetTypeFromString(QStringLiteral("Stock")));
}

TEST(StocksModel, SavedTickerListReadsNormalised)
{
    auto defaults = UserDefaults::inMemory();
    EXPECT_EQ(loadSelectedTickers(*defaults), QStringList{QStringLiteral("AAPL")});

    // A saved empty list is not the same as no saved list: only a missing key gives the AAPL
    // default.
    defaults->setStringArray(stocks::kTickersKey, {});
    EXPECT_TRUE(loadSelectedTickers(*defaults).isEmpty());

    // " aapl " is trimmed and upper-cased to AAPL, the second AAPL is a duplicate, the empty entry
    // is dropped, and "msft\n" and "Msft" both become MSFT, so five entries leave two.
    defaults->setStringArray(stocks::kTickersKey, {QStringLiteral(" aapl "), QStringLiteral("AAPL"), QString(),
                                                   QStringLiteral("msft\n"), QStringLiteral("Msft")});
    EXPECT_EQ(loadSelectedTickers(*defaults), (QStringList{QStringLiteral("AAPL"), QStringLiteral("MSFT")}));
    EXPECT_TRUE(isTickerSelected(*defaults, QStringLiteral("aapl")));
    // The lookup ignores case but does not trim its argument, so a leading blank makes it miss.
    EXPECT_FALSE(isTickerSelected(*defaults, QStringLiteral(" aapl")));

    // A value of the wrong type reads as empty, not as the AAPL default. One number inside a list
    // spoils the whole list, so the valid AAPL beside it is not returned.
    for (const QVariant& notAList : {QVariant(qint64(3)), QVariant(QStringLiteral("AAPL")),
                                     QVariant(QVariantList{QStringLiteral("AAPL"), qint64(1)})}) {
        defaults->setObject(stocks::kTickersKey, notAList);
        EXPECT_TRUE(loadSelectedTickers(*defaults).isEmpty()) << notAList.toString().toStdString();
    }
}

TEST(StocksModel, UpdateIntervalRuleKeepsAllowedValuesAndTranslatesOldMinutes)
{
    // 5, 15 and 1800 are kept as seconds, while 10 is read as old minutes and gives 600. 1 gives
    // 60 both as a minute and as the default, so the row with 10 is the one that shows the
    // translation. Values that fit neither rule, and values that are not integers, give 60.
    const struct {
        QVariant stored;
        qint64 seconds;
    } cases[] = {
        {QVariant(), 60},
        {QVariant(qint64(10)), 600},
        {QVariant(qint64(1)), 60},
        {QVariant(qint64(5)), 5},
        {QVariant(qint64(15)), 15},
        {QVariant(qint64(1800)), 1800},
        {QVariant(qint64(7)), 60},
        {QVariant(qint64(0)), 60},
        {QVariant(qint64(-5)), 60},
        {QVariant(300.0), 60},
        {QVariant(QStringLiteral("600")), 60},
        {QVariant(true), 60},
    };
    auto defaults = UserDefaults::inMemory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // An invalid QVariant stands for a missing key. The store is shared by all rows, so the
        // key has to be removed rather than just left unset.
        if (c.stored.isValid())
            defaults->setObject(stocks::kUpdateIntervalKey, c.stored);
        else
            defaults->remove(stocks::kUpdateIntervalKey);
        EXPECT_EQ(loadUpdateIntervalSeconds(*defaults), static_cast<double>(c.seconds));
    }
}

TEST(StocksModel, DisplayFlagsTakeOnlyStoredBooleans)
{
    auto defaults = UserDefaults::inMemory();
    EXPECT_TRUE(loadDisplayFlag(*defaults, stocks::kHideChangeKey, true));
    // An integer 0 does not count as false: the reader returns the caller's fallback until a real
    // boolean is stored.
    defaults->setInteger(stocks::kHideChangeKey, 0);
    EXPECT_TRUE(loadDisplayFlag(*defaults, stocks::kHideChangeKey, true));
    defaults->setBool(stocks::kHideChangeKey, false);
    EXPECT_FALSE(loadDisplayFlag(*defaults, stocks::kHideChangeKey, true));
}

TEST(StocksModel, UnlistedQuotesSortLastAndKeepTheirOrder)
{
    const QStringList selected = {QStringLiteral("MSFT"), QStringLiteral("AAPL")};
    EXPECT_EQ(tickerSortIndex(quote(QStringLiteral("AAPL")), selected), 1);
    // 999 stands for "not in the list" and lies behind any index of a list of ordinary length.
    EXPECT_EQ(tickerSortIndex(quote(QStringLiteral("TSLA")), selected), 999);
}

TEST(StocksModel, PrimaryQuoteMovesToTheFrontByExactTicker)
{
    // MSFT is in the list twice to show that only the first match moves: positions 1, 0, 2, 3 of
    // the input make up the result, and the second MSFT stays last.
    const QList<StockData> quotes = {quote(QStringLiteral("AAPL")), quote(QStringLiteral("MSFT")),
                                     quote(QStringLiteral("TSLA")), quote(QStringLiteral("MSFT"))};
    EXPECT_EQ(
        tickersOf(orderedWithPrimaryFirst(quotes, QStringLiteral("MSFT"))),
        (QStringList{QStringLiteral("MSFT"), QStringLiteral("AAPL"), QStringLiteral("TSLA"), QStringLiteral("MSFT")}));
    EXPECT_EQ(tickersOf(orderedWithPrimaryFirst(quotes, QStringLiteral("aapl"))), tickersOf(quotes));
    EXPECT_TRUE(orderedWithPrimaryFirst({}, QStringLiteral("AAPL")).isEmpty());
}

TEST(StocksModel, QuoteWithNotANumberNeverEqualsItself)
{
    StockData a = quote(QStringLiteral("AAPL"));
    EXPECT_EQ(a, a);
    // NaN is unequal to itself, so a single such field makes the whole quote unequal, and
    // comparing old and new quotes would report a change even when nothing moved.
    a.price = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(a == a);
}

} // namespace
} // namespace tessarine::widgets::market
