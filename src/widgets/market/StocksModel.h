#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tessarine::platform {
class UserDefaults;
}

// The stocks widget's records, its fixed preset tables and its stored settings.
namespace tessarine::widgets::market {

// One fetched quote.
struct StockData {
    QString ticker;
    QString name;
    double price = 0;
    double changeAmount = 0;
    double changePercentage = 0;
    // The last refresh could not fetch this ticker: the quote is the one fetched before.
    bool stale = false;
    // No quote has been fetched for this ticker yet (a refresh is under way, or none could fetch it):
    // the name is the preset's, price and change hold nothing.
    bool missing = false;

    // Field by field; a not-a-number never equals anything, so such a quote always counts as changed.
    bool operator==(const StockData&) const = default;
};

enum class AssetType { stock, etf, crypto, commodity };
QString toString(AssetType type);
std::optional<AssetType> assetTypeFromString(const QString& raw);

struct PresetItem {
    QString ticker;
    QString name;
    AssetType type = AssetType::stock;
    std::optional<QString> coinGeckoId;
    std::optional<QString> stooqSymbol;
};

const QList<PresetItem>& stockPresets();
const QList<PresetItem>& etfPresets();
const QList<PresetItem>& cryptoPresets();
const QList<PresetItem>& commodityPresets();
// The four tables in that order; look-ups walk it in this order.
const QList<PresetItem>& allPresets();

// The stored settings. Every view reads them with these defaults.
namespace stocks {
inline const QString kTickersKey = QStringLiteral("tessarine_stocks_tickers");
// Holds seconds, despite its name.
inline const QString kUpdateIntervalKey = QStringLiteral("tessarine_stocks_update_interval_minutes");
inline const QString kPrimaryTickerKey = QStringLiteral("tessarine_stocks_primary_ticker");
inline const QString kStripCollapsedKey = QStringLiteral("tessarine_stocks_strip_collapsed");
inline const QString kHideDecimalsKey = QStringLiteral("tessarine_stocks_hide_decimals");
inline const QString kHideChangeKey = QStringLiteral("tessarine_stocks_hide_change");
inline const QString kShowTrendArrowsKey = QStringLiteral("tessarine_stocks_show_trend_arrows");
inline const QString kTrendArrowsColoredKey = QStringLiteral("tessarine_stocks_trend_arrows_colored");

inline const QString kDefaultTicker = QStringLiteral("AAPL");
inline constexpr qint64 kDefaultIntervalSeconds = 60;
inline constexpr bool kDefaultStripCollapsed = false;
inline constexpr bool kDefaultHideDecimals = false;
inline constexpr bool kDefaultHideChange = true;
inline constexpr bool kDefaultShowTrendArrows = true;
inline constexpr bool kDefaultTrendArrowsColored = true;

// The refresh intervals offered, in seconds, in order.
const QList<qint64>& allowedIntervalSeconds();
// Values earlier versions stored in minutes: 1 -> 60, 5 -> 300, 10 -> 600, 15 -> 900, 30 -> 1800.
std::optional<qint64> legacyIntervalMinutesToSeconds(qint64 minutes);
} // namespace stocks

// The first preset whose ticker equals the argument, case-insensitively.
std::optional<PresetItem> findPreset(const QString& ticker);

// Trimmed, upper-cased, empty entries and repeats dropped (the first occurrence wins).
QStringList normalizeTickers(const QStringList& tickers);
// The saved ticker list, normalised: ["AAPL"] when nothing is saved, [] when what is saved is not a
// list of strings.
QStringList loadSelectedTickers(const platform::UserDefaults& defaults);
bool isTickerSelected(const platform::UserDefaults& defaults, const QString& ticker);

// The interval rule: an allowed value as it is, a legacy minutes value translated, anything else
// (and anything that is not an integer) 60.
qint64 effectiveUpdateIntervalSeconds(const QVariant& stored);
double loadUpdateIntervalSeconds(const platform::UserDefaults& defaults);

// A display setting: the stored value when it is a boolean, else the default.
bool loadDisplayFlag(const platform::UserDefaults& defaults, const QString& key, bool fallback);
// The primary ticker as stored (a stored number reads as its text), else "AAPL".
QString loadPrimaryTicker(const platform::UserDefaults& defaults);

// The quote's place in the saved list, or 999 when it is not there.
int tickerSortIndex(const StockData& quote, const QStringList& selectedTickers);
// The first quote whose ticker equals `primary` exactly, moved to the front.
QList<StockData> orderedWithPrimaryFirst(const QList<StockData>& quotes, const QString& primary);

} // namespace tessarine::widgets::market

Q_DECLARE_METATYPE(tessarine::widgets::market::StockData)
