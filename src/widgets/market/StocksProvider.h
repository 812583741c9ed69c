#pragma once

#include "widgets/market/StocksModel.h"

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::platform {
class Clock;
class HttpClient;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::market {

// Where the three quote services answer. Each can be moved with TESSARINE_STOOQ_URL,
// TESSARINE_CHART_URL and TESSARINE_COINGECKO_URL.
struct StocksServiceAddresses {
    QUrl stooq;
    QUrl chart;
    QUrl coinGecko;

    static StocksServiceAddresses fromEnvironment();
};

// The stocks widget's quotes, from the service each ticker's preset names, kept until the next fetch
// replaces them. A few tickers are fetched side by side, each with its fallback, and the whole refresh
// has one deadline: a network that trickles costs one deadline, not a minute per request.
//
// Every selected ticker a source knows is in the list from the start of a refresh, in the saved order:
// with its last quote, or marked missing until one arrives; each quote is shown as it comes. A refresh
// asks first for the tickers the last one could not fetch, so a slow service that leaves the end of the
// list past the deadline does not leave the same tickers out every time.
class StocksProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tessarine::widgets::market::StockData> stocks READ stocks NOTIFY stocksChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QDateTime lastFetch READ lastFetchTime NOTIFY lastFetchChanged)

public:
    using QuoteCallback = std::function<void(std::optional<StockData>)>;

    static inline const QByteArray kUserAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Tessarine";

    StocksProvider(platform::UserDefaults& defaults, platform::HttpClient& http, const platform::Clock& clock,
                   StocksServiceAddresses addresses, QObject* parent = nullptr);
    ~StocksProvider() override;

    // The most quotes a menu or the card grid shows; the rest are counted. The tickers are the user's
    // own, but past a few dozen a menu no longer fits a screen and a grid of cards only scrolls; the
    // price list of the strip's popover shows every one.
    static constexpr qsizetype kMaxListedQuotes = 50;

    const QList<StockData>& stocks() const { return m_stocks; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<QDateTime>& lastFetch() const { return m_lastFetch; }
    QDateTime lastFetchTime() const { return m_lastFetch.value_or(QDateTime()); }

    // Starts a fetch unless one runs or, when not forced, the last one began less than the interval ago
    // (measured from its start, so a slow refresh does not stretch the period the user chose).
    void fetchQuotes(bool force);
    // Stores the normalised list and lets the next unforced fetch run at once. Does not fetch.
    void saveSelectedTickers(const QStringList& tickers);
    // Adds or removes one ticker, saves, and forces a fetch.
    void toggleTicker(const QString& ticker);

    // Tickers fetched at once during a refresh.
    static constexpr int kTickersAtOnce = 3;
    // The whole refresh, every ticker and fallback included.
    static constexpr std::chrono::milliseconds kRefreshDeadline = std::chrono::seconds(30);

    // The per-source fetchers: each answers once with a quote or none, never an error. `timeout` bounds
    // the request (zero: the request timeout).
    void fetchStooqQuote(const QString& symbol, const QString& ticker, const QString& name, QuoteCallback done,
                         std::chrono::milliseconds timeout = {});
    void fetchChartQuote(const QString& symbol, const QString& ticker, const QString& fallbackName, QuoteCallback done,
                         std::chrono::milliseconds timeout = {});
    void fetchCoinGeckoQuote(const QString& coinId, const QString& ticker, QuoteCallback done,
                             std::chrono::milliseconds timeout = {});

    // Each request's time limit; 60 s unless a test shortens it.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    // The whole refresh's time limit; kRefreshDeadline unless a test shortens it.
    void setRefreshDeadline(std::chrono::milliseconds deadline) { m_refreshDeadline = deadline; }

    // The request addresses; none when one cannot be formed.
    std::optional<QUrl> stooqUrl(const QString& symbol) const;
    std::optional<QUrl> chartUrl(const QString& symbol) const;
    std::optional<QUrl> coinGeckoUrl(const QString& coinId) const;

    // (open, close) from the service's CSV answer; none for "N/D" or unreadable fields.
    static std::optional<std::pair<double, double>> parseStooqCSV(const QString& body);
    static std::optional<StockData> parseChartQuote(const QByteArray& json, const QString& ticker,
                                                    const QString& fallbackName);
    static std::optional<StockData> parseCoinMarket(const QByteArray& json, const QString& ticker);

signals:
    void stocksChanged();
    void isLoadingChanged();
    void errorChanged();
    void lastFetchChanged();

private:
    struct FetchRun;
    // Starts tickers while fewer than kTickersAtOnce run; completes the run once none is left.
    void startMore(const std::shared_ptr<FetchRun>& run);
    void startTicker(const std::shared_ptr<FetchRun>& run, qsizetype index);
    void deadlinePassed(const std::shared_ptr<FetchRun>& run);
    void complete(const std::shared_ptr<FetchRun>& run);
    // `read` turns the answer's body into a quote on a worker; `done` gets it (none on any failure).
    using QuoteReader = std::function<std::optional<StockData>(const QByteArray&)>;
    void get(const QUrl& url, std::chrono::milliseconds timeout, QuoteReader read, QuoteCallback done);

    void setStocks(QList<StockData> stocks);
    void setIsLoading(bool loading);
    void setError(std::optional<QString> error);
    void setLastFetch(std::optional<QDateTime> lastFetch);
    // One ticker's quote, shown at once in its place.
    void showQuote(const StockData& quote);

    platform::UserDefaults& m_defaults;
    platform::HttpClient& m_http;
    const platform::Clock& m_clock;
    StocksServiceAddresses m_addresses;
    std::chrono::milliseconds m_requestTimeout = std::chrono::seconds(60);
    std::chrono::milliseconds m_refreshDeadline = kRefreshDeadline;
    // The refresh under way, whose requests a passing deadline ends.
    std::shared_ptr<FetchRun> m_run;

    QList<StockData> m_stocks;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_lastFetch;
    std::optional<QDateTime> m_lastFetchStarted;
};

// A JSON number (integer or fraction) as a double; anything else, a numeric text or a boolean
// included, none.
std::optional<double> jsonNumberValue(const QJsonValue& value);
// The chart service's futures symbol of a commodity ticker ("XAU" -> "GC=F").
std::optional<QString> chartSymbolForCommodity(const QString& ticker);

} // namespace tessarine::widgets::market
