/*
 * Supplies the fixed tables of tickers a user can pick and turns the stored stocks settings into
 * values the widget can use. The preset tables are built on first use and handed out by reference,
 * and findPreset searches them joined together. The loaders read UserDefaults afresh on each call
 * and keep nothing, so a changed setting shows at the next read. The ticker, interval and flag
 * loaders do not report an odd stored value: it becomes a default, a translated value or an empty
 * list.
 */
#include "widgets/market/StocksModel.h"

#include "platform/defaults/UserDefaults.h"

namespace tessarine::widgets::market {

namespace {

// The two trailing nullopt values are coinGeckoId and stooqSymbol. Stocks and ETFs need neither,
// since the provider builds their symbols from the ticker.
QList<PresetItem> plainPresets(AssetType type, std::initializer_list<std::pair<const char*, const char*>> rows)
{
    QList<PresetItem> items;
    for (const auto& [ticker, name] : rows)
        items.append({QString::fromUtf8(ticker), QString::fromUtf8(name), type, std::nullopt, std::nullopt});
    return items;
}

} // namespace

QString toString(AssetType type)
{
    switch (type) {
    case AssetType::stock:
        return QStringLiteral("stock");
    case AssetType::etf:
        return QStringLiteral("etf");
    case AssetType::crypto:
        return QStringLiteral("crypto");
    case AssetType::commodity:
        return QStringLiteral("commodity");
    }
    // Reached only when the value is none of the four enumerators, for example after a cast from
    // an integer.
    return QString();
}

std::optional<AssetType> assetTypeFromString(const QString& raw)
{
    // Comparing through toString keeps both directions in step. A new enumerator has to join this
    // list too, or its text would not be read back. Case matters: "Stock" gives nothing.
    for (AssetType type : {AssetType::stock, AssetType::etf, AssetType::crypto, AssetType::commodity}) {
        if (toString(type) == raw)
            return type;
    }
    return std::nullopt;
}

const QList<PresetItem>& stockPresets()
{
    static const QList<PresetItem> presets = plainPresets(AssetType::stock, {{"AAPL", "Apple"},
                                                                             {"MSFT", "Microsoft"},
                                                                             {"GOOGL", "Alphabet (Google)"},
                                                                             {"AMZN", "Amazon"},
                                                                             {"NVDA", "NVIDIA"},
                                                                             {"META", "Meta"},
                                                                             {"TSLA", "Tesla"},
                                                                             {"JPM", "JPMorgan Chase"},
                                                                             {"V", "Visa"},
                                                                             {"JNJ", "Johnson & Johnson"}});
    return presets;
}

const QList<PresetItem>& etfPresets()
{
    static const QList<PresetItem> presets = plainPresets(
        AssetType::etf,
        {{"SPY", "S&P 500 ETF"}, {"QQQ", "Nasdaq ETF"}, {"VOO", "Vanguard S&P 500"}, {"VTI", "Vanguard Total Market"}});
    return presets;
}

const QList<PresetItem>& cryptoPresets()
{
    static const QList<PresetItem> presets = [] {
        QList<PresetItem> items;
        // The coin id needs its own column because it cannot be derived from the other two: XRP is
        // listed under "ripple".
        const std::pair<const char*, std::pair<const char*, const char*>> rows[] = {
            {"BTC", {"Bitcoin", "bitcoin"}}, {"ETH", {"Ethereum", "ethereum"}},  {"SOL", {"Solana", "solana"}},
            {"XRP", {"XRP", "ripple"}},      {"DOGE", {"Dogecoin", "dogecoin"}}, {"ADA", {"Cardano", "cardano"}}};
        for (const auto& [ticker, rest] : rows)
            items.append({QString::fromLatin1(ticker), QString::fromLatin1(rest.first), AssetType::crypto,
                          QString::fromLatin1(rest.second), std::nullopt});
        return items;
    }();
    return presets;
}

const QList<PresetItem>& commodityPresets()
{
    static const QList<PresetItem> presets = [] {
        QList<PresetItem> items;
        // The quote symbols follow no single pattern (XAU has "xauusd", CL has "cl.f"), so each
        // row carries its own.
        const std::pair<const char*, std::pair<const char*, const char*>> rows[] = {
            {"XAU", {"Gold (oz)", "xauusd"}},    {"XAG", {"Silver (oz)", "xagusd"}}, {"CL", {"WTI crude oil", "cl.f"}},
            {"CB", {"Brent crude oil", "cb.f"}}, {"NG", {"Natural gas", "ng.f"}},    {"HG", {"Copper", "hg.f"}}};
        for (const auto& [ticker, rest] : rows)
            items.append({QString::fromLatin1(ticker), QString::fromLatin1(rest.first), AssetType::commodity,
                          std::nullopt, QString::fromLatin1(rest.second)});
        return items;
    }();
    return presets;
}

const QList<PresetItem>& allPresets()
{
    // Should a ticker ever stand in two tables, this order decides which entry findPreset returns.
    static const QList<PresetItem> presets = stockPresets() + etfPresets() + cryptoPresets() + commodityPresets();
    return presets;
}

namespace stocks {

const QList<qint64>& allowedIntervalSeconds()
{
    static const QList<qint64> values = {5, 15, 30, 60, 300, 600, 900, 1800};
    return values;
}

std::optional<qint64> legacyIntervalMinutesToSeconds(qint64 minutes)
{
    // 5, 15 and 30 are also allowed values in seconds, so when called from
    // effectiveUpdateIntervalSeconds only 1 and 10 are ever translated here.
    switch (minutes) {
    case 1:
        return 60;
    case 5:
        return 300;
    case 10:
        return 600;
    case 15:
        return 900;
    case 30:
        return 1800;
    default:
        return std::nullopt;
    }
}

} // namespace stocks

std::optional<PresetItem> findPreset(const QString& ticker)
{
    // Case is levelled on both sides but the argument is not trimmed, so " AAPL" finds nothing.
    const QString wanted = ticker.toUpper();
    for (const PresetItem& item : allPresets()) {
        if (item.ticker.toUpper() == wanted)
            return item;
    }
    return std::nullopt;
}

QStringList normalizeTickers(const QStringList& tickers)
{
    QStringList result;
    for (const QString& entry : tickers) {
        // Cleaning comes before the comparison, so spellings that differ in case or outer spaces
        // count as repeats: [" aapl", "MSFT", "", "AAPL "] gives ["AAPL", "MSFT"].
        const QString ticker = entry.trimmed().toUpper();
        if (ticker.isEmpty() || result.contains(ticker))
            continue;
        result.append(ticker);
    }
    return result;
}

QStringList loadSelectedTickers(const platform::UserDefaults& defaults)
{
    // Presence is tested first, so a saved empty list stays empty instead of turning back into the
    // default ticker.
    if (!defaults.object(stocks::kTickersKey).isValid())
        return {stocks::kDefaultTicker};
    return normalizeTickers(defaults.stringArray(stocks::kTickersKey).value_or(QStringList()));
}

bool isTickerSelected(const platform::UserDefaults& defaults, const QString& ticker)
{
    const QString wanted = ticker.toUpper();
    // The default counts here as well: with nothing saved, AAPL is selected.
    for (const QString& entry : loadSelectedTickers(defaults)) {
        if (entry.toUpper() == wanted)
            return true;
    }
    return false;
}

qint64 effectiveUpdateIntervalSeconds(const QVariant& stored)
{
    // Only a stored integer counts: a double, a text or a boolean is not one.
    if (stored.typeId() != QMetaType::LongLong && stored.typeId() != QMetaType::Int)
        return stocks::kDefaultIntervalSeconds;
    const qint64 value = stored.toLongLong();
    // The allowed values must be tried before the minutes. A stored 5 stays 5 seconds, a stored 10
    // is not allowed and becomes 600, and a stored 7 ends at 60.
    if (stocks::allowedIntervalSeconds().contains(value))
        return value;
    return stocks::legacyIntervalMinutesToSeconds(value).value_or(stocks::kDefaultIntervalSeconds);
}

double loadUpdateIntervalSeconds(const platform::UserDefaults& defaults)
{
    return static_cast<double>(effectiveUpdateIntervalSeconds(defaults.object(stocks::kUpdateIntervalKey)));
}

bool loadDisplayFlag(const platform::UserDefaults& defaults, const QString& key, bool fallback)
{
    const QVariant stored = defaults.object(key);
    // The type is checked rather than converted, so a stored integer 1 gives the fallback, not
    // true.
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : fallback;
}

QString loadPrimaryTicker(const platform::UserDefaults& defaults)
{
    return defaults.string(stocks::kPrimaryTickerKey, stocks::kDefaultTicker);
}

int tickerSortIndex(const StockData& quote, const QStringList& selectedTickers)
{
    const qsizetype index = selectedTickers.indexOf(quote.ticker);
    // 999 sorts a quote behind the listed ones as long as the list has no more than 999 entries.
    return index < 0 ? 999 : static_cast<int>(index);
}

QList<StockData> orderedWithPrimaryFirst(const QList<StockData>& quotes, const QString& primary)
{
    for (qsizetype i = 0; i < quotes.size(); ++i) {
        if (quotes[i].ticker == primary) {
            QList<StockData> ordered = quotes;
            // Moving, unlike swapping, keeps the others in order: AAPL, MSFT, TSLA with TSLA as
            // primary becomes TSLA, AAPL, MSFT.
            ordered.move(i, 0);
            return ordered;
        }
    }
    return quotes;
}

} // namespace tessarine::widgets::market
