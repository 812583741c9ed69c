/*
 * Fetches the quotes of the saved tickers, one refresh at a time, from three web sources.
 * fetchQuotes opens a FetchRun, publishes the last known quotes or placeholders, and lets
 * startMore keep a limited number of tickers under way. Each ticker goes through get() and a
 * parser, possibly on to a second source, and then settles, which shows its quote and frees its
 * slot. When nothing is left, or the shared deadline has passed, complete() merges new quotes with
 * kept ones and sets the error. Published state changes through the setters, which signal real
 * changes only.
 */
#include "widgets/market/StocksProvider.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogCategories.h"
#include "platform/net/HttpClient.h"
#include "widgets/market/MarketFormat.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

namespace tessarine::widgets::market {

namespace {

// The base address with `path` appended to whatever path it already has.
QUrl withPath(const QUrl& base, const QString& path, const QString& encodedQuery)
{
    QUrl url = base;
    QString basePath = base.path(QUrl::FullyEncoded);
    // Trailing slashes go because the appended path starts with one: a base path of "/proxy/" and
    // "/q/l/" give "/proxy/q/l/".
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    // Tolerant mode takes percent sequences as already encoded. The default decoded mode would
    // turn "%3D" into "%253D".
    url.setPath(basePath + path, QUrl::TolerantMode);
    url.setQuery(encodedQuery, QUrl::TolerantMode);
    return url;
}

std::optional<QString> nonBlankString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

double changePercent(double change, double reference)
{
    // A zero reference gives 0 percent, which keeps infinities and not-a-number out of the quote.
    // A change of 5 on 200 gives 2.5.
    return reference == 0 ? 0.0 : change / reference * 100.0;
}

} // namespace

StocksServiceAddresses StocksServiceAddresses::fromEnvironment()
{
    using platform::HttpClient;
    // The addresses are filled in by position, so their order has to follow the struct's members.
    return {HttpClient::baseUrlFromEnvironment(QStringLiteral("stooq"), QUrl(QStringLiteral("https://stooq.com"))),
            HttpClient::baseUrlFromEnvironment(QStringLiteral("chart"),
                                               QUrl(QStringLiteral("https://query1.finance.yahoo.com"))),
            HttpClient::baseUrlFromEnvironment(QStringLiteral("coingecko"),
                                               QUrl(QStringLiteral("https://api.coingecko.com")))};
}

// The state of one refresh, shared by the callbacks of its requests. tickers, quotes and errors
// run in parallel: one index means the same ticker in all three.
struct StocksProvider::FetchRun {
    QStringList tickers;
    // Per ticker: its quote, or why it has none (empty when it was skipped or not asked).
    QList<std::optional<StockData>> quotes;
    QStringList errors;
    // Index of the first ticker not yet started; those before it are settled, skipped or under
    // way.
    qsizetype next = 0;
    int running = 0;
    // Tells how much time is left for a request, while deadlineTimer is what ends the run.
    QDeadlineTimer deadline;
    QTimer* deadlineTimer = nullptr;
    // Set when the deadline passes, and stops new requests; completed follows once the results are
    // merged.
    bool expired = false;
    bool completed = false;
    // Guarded pointers, because a call may be destroyed before the run ends.
    QList<QPointer<platform::HttpCall>> calls;
};

StocksProvider::StocksProvider(platform::UserDefaults& defaults, platform::HttpClient& http,
                               const platform::Clock& clock, StocksServiceAddresses addresses, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_http(http), m_clock(clock), m_addresses(std::move(addresses))
{
}

StocksProvider::~StocksProvider() = default;

void StocksProvider::fetchQuotes(bool force)
{
    // This holds for forced calls too: force skips the interval check below, not a refresh that is
    // already running.
    if (m_isLoading)
        return;
    QStringList tickers;
    for (const QString& ticker : loadSelectedTickers(m_defaults)) {
        if (!ticker.trimmed().isEmpty())
            tickers.append(ticker);
    }
    if (tickers.isEmpty()) {
        // With nothing selected the quotes are cleared and no refresh starts, so the time of the
        // last start stays as it was.
        setStocks({});
        return;
    }
    if (!force && m_lastFetchStarted) {
        // The interval counts from the start of the last refresh, not its end. At 60 seconds, a
        // call after 59.9 is ignored and one after 60.0 goes ahead.
        const double elapsed = static_cast<double>(m_lastFetchStarted->msecsTo(m_clock.now())) / 1000.0;
        if (loadUpdateIntervalSeconds(m_defaults) > elapsed)
            return;
    }
    m_lastFetchStarted = m_clock.now();
    setIsLoading(true);
    setError(std::nullopt);
    auto run = std::make_shared<FetchRun>();
    // What the last refresh could not fetch goes first.
    const auto fetched = [this](const QString& ticker) {
        return std::any_of(m_stocks.cbegin(), m_stocks.cend(), [&](const StockData& quote) {
            return quote.ticker == ticker && !quote.stale && !quote.missing;
        });
    };
    // With few slots and a deadline, the tail of the list could otherwise miss out each time.
    // Within both groups the saved order stays: AAPL fresh, MSFT stale and TSLA missing gives
    // MSFT, TSLA, AAPL.
    std::stable_partition(tickers.begin(), tickers.end(), [&](const QString& ticker) { return !fetched(ticker); });
    run->tickers = tickers;
    run->quotes.resize(tickers.size());
    run->errors.resize(tickers.size());
    run->deadline = QDeadlineTimer(m_refreshDeadline);
    run->deadlineTimer = new QTimer(this);
    run->deadlineTimer->setSingleShot(true);
    // The weak pointer keeps the timer's connection from holding the run alive after its last
    // request has finished.
    connect(run->deadlineTimer, &QTimer::timeout, this, [this, weak = std::weak_ptr(run)] {
        if (const auto run = weak.lock())
            deadlinePassed(run);
    });
    run->deadlineTimer->start(m_refreshDeadline);
    // Has to be set before startMore, because get() files its calls under m_run for the deadline
    // to abort.
    m_run = run;
    // Every ticker a source knows shows from now on: its last quote, or as not fetched yet.
    QList<StockData> shown;
    // Walks the saved list again rather than the regrouped one, so the display keeps the user's
    // order.
    for (const QString& ticker : loadSelectedTickers(m_defaults)) {
        const std::optional<PresetItem> preset = findPreset(ticker);
        if (!preset)
            continue;
        const auto last = std::find_if(m_stocks.cbegin(), m_stocks.cend(),
                                       [&](const StockData& quote) { return quote.ticker == ticker; });
        // A known quote is copied with its flags, so one that was stale or missing stays so until
        // an answer replaces it.
        StockData quote = last != m_stocks.cend() ? *last : StockData{ticker, preset->name, 0, 0, 0};
        if (last == m_stocks.cend())
            quote.missing = true;
        shown.append(quote);
    }
    // Comes before the first request, since showQuote only replaces entries that are already in
    // the list.
    setStocks(shown);
    startMore(run);
}

// Puts a fresh quote in its ticker's place while the run goes on. The list is edited as a copy so
// that setStocks can compare old and new; a ticker that is not shown is ignored.
void StocksProvider::showQuote(const StockData& quote)
{
    QList<StockData> shown = m_stocks;
    for (StockData& entry : shown) {
        if (entry.ticker == quote.ticker) {
            entry = quote;
            setStocks(std::move(shown));
            return;
        }
    }
}

// Fills the free slots, then completes the run if nothing is under way or waiting. It is called at
// the start, after each settled ticker and at the deadline.
void StocksProvider::startMore(const std::shared_ptr<FetchRun>& run)
{
    while (!run->expired && run->running < kTickersAtOnce && run->next < run->tickers.size())
        startTicker(run, run->next++);
    if (run->running == 0 && (run->expired || run->next >= run->tickers.size()))
        complete(run);
}

void StocksProvider::startTicker(const std::shared_ptr<FetchRun>& run, qsizetype index)
{
    const QString ticker = run->tickers[index];
    const std::optional<PresetItem> preset = findPreset(ticker);
    // Neither running nor errors is touched, so the loop in startMore simply goes on and
    // complete() leaves the ticker out.
    if (!preset)
        return; // no source knows it: skipped without a word
    if (preset->type == AssetType::commodity && !preset->stooqSymbol) {
        run->errors[index] = QStringLiteral("Missing symbol for ") + ticker;
        return;
    }
    // Counted before the request is made, because settle may run before the fetch call returns.
    ++run->running;
    // Ends a ticker, with or without a quote, and must run once per counted ticker. Its copy of
    // the run pointer keeps the run alive while a request is pending.
    auto settle = [this, run, index, ticker](std::optional<StockData> quote) {
        // Shows the quote at once instead of waiting for the slower tickers, and before the quote
        // is moved into the run below.
        if (quote && !run->completed)
            showQuote(*quote);
        if (quote)
            run->quotes[index] = std::move(quote);
        else
            run->errors[index] = QStringLiteral("Failed to load ") + ticker;
        // The slot must be free before startMore looks; otherwise the last ticker would still
        // count as running and the run would not complete.
        --run->running;
        startMore(run);
    };
    // The first source gets half of what is left, so a trickling one leaves its fallback time to answer.
    const auto left = [run] { return std::chrono::milliseconds(std::max<qint64>(1, run->deadline.remainingTime())); };
    // With 10000 ms left the first source gets 5000; if it fails after 1000, the fallback may use
    // the 9000 still left. get() caps both at m_requestTimeout. The minimum of 1 matters because
    // get() reads 0 as "use the full request timeout".
    const auto firstSourceTime = std::chrono::milliseconds(std::max<qint64>(1, left().count() / 2));
    // Settles with the first source's quote, or asks the chart source when there is none. The
    // ticker keeps its slot across both requests. After the deadline no second request starts.
    auto fallBack = [this, run, left, settle](std::optional<StockData> quote, const std::optional<QString>& chartSymbol,
                                              const QString& ticker, const QString& name) {
        if (quote || !chartSymbol || run->expired)
            return settle(std::move(quote));
        fetchChartQuote(*chartSymbol, ticker, name, settle, left());
    };
    // Stocks and ETFs ask first for the lower-cased ticker with a suffix, "AAPL" as "aapl.us", and
    // fall back to the plain ticker.
    switch (preset->type) {
    case AssetType::stock:
    case AssetType::etf:
        fetchStooqQuote(
            ticker.toLower() + QStringLiteral(".us"), ticker, preset->name,
            [fallBack, ticker, name = preset->name](std::optional<StockData> quote) {
                fallBack(std::move(quote), ticker, ticker, name);
            },
            firstSourceTime);
        return;
    case AssetType::commodity:
        // Both sources use symbols of their own here: gold is "xauusd" at the first and "GC=F" at
        // the fallback.
        fetchStooqQuote(
            *preset->stooqSymbol, ticker, preset->name,
            [fallBack, ticker, name = preset->name](std::optional<StockData> quote) {
                fallBack(std::move(quote), chartSymbolForCommodity(ticker), ticker, name);
            },
            firstSourceTime);
        return;
    case AssetType::crypto:
        // Crypto has a single source, so it may use all the time left and settles directly.
        fetchCoinGeckoQuote(preset->coinGeckoId.value_or(QString()), ticker, settle, left());
        return;
    }
}

void StocksProvider::deadlinePassed(const std::shared_ptr<FetchRun>& run)
{
    if (run->completed)
        return;
    qCInfo(platform::lcStocks) << "Quotes refresh gave up after" << m_refreshDeadline.count() << "ms";
    // Set before the aborts, so that callbacks they trigger neither start a waiting ticker nor
    // turn to the fallback source.
    run->expired = true;
    // Tickers never started count as failed; those under way end with their requests, here and now.
    for (qsizetype index = run->next; index < run->tickers.size(); ++index) {
        // Tickers without a preset get no error here either, matching startTicker.
        if (findPreset(run->tickers[index]))
            run->errors[index] = QStringLiteral("Failed to load ") + run->tickers[index];
    }
    run->next = run->tickers.size();
    // Loops over a copy, so the loop stays valid if a callback run by abort() changes the run's
    // list.
    for (const QPointer<platform::HttpCall>& call : QList(run->calls)) {
        if (call)
            call->abort();
    }
    // Completes the run when no request was under way; if the aborts have already completed it,
    // complete() returns at once.
    startMore(run);
}

void StocksProvider::complete(const std::shared_ptr<FetchRun>& run)
{
    // A ticker that settles inside startMore's loop can complete the run from the inner call, and
    // the outer call then arrives here again.
    if (run->completed)
        return;
    run->completed = true;
    if (run->deadlineTimer)
        run->deadlineTimer->deleteLater();
    if (m_run == run)
        m_run.reset();
    // Read again, as the selection may have changed since the refresh began.
    const QStringList selected = loadSelectedTickers(m_defaults);
    // A ticker this refresh could not fetch (a slow service past the deadline, a source failing) keeps
    // its last quote, marked stale, rather than vanishing from the strip; one never fetched is named in
    // the error.
    QList<StockData> results;
    QString lastError;
    QStringList neverFetched;
    bool anyQuote = false;
    for (qsizetype index = 0; index < run->tickers.size(); ++index) {
        if (run->quotes[index]) {
            results.append(*run->quotes[index]);
            anyQuote = true;
            continue;
        }
        // No quote and no error means no preset knows the ticker, so it leaves no trace in the
        // results.
        if (run->errors[index].isEmpty())
            continue;
        lastError = run->errors[index];
        const QString& ticker = run->tickers[index];
        const auto last = std::find_if(m_stocks.cbegin(), m_stocks.cend(),
                                       [&](const StockData& quote) { return quote.ticker == ticker; });
        // A missing entry is the placeholder from fetchQuotes, not a quote. Without this check it
        // would be kept as a stale quote with a price of 0.
        if (last != m_stocks.cend() && !last->missing && selected.contains(ticker)) {
            StockData kept = *last;
            kept.stale = true;
            results.append(kept);
        } else {
            // Shown as not fetched rather than left out, and named in the error.
            neverFetched.append(ticker);
            if (selected.contains(ticker)) {
                const std::optional<PresetItem> preset = findPreset(ticker);
                StockData placeholder{ticker, preset ? preset->name : ticker, 0, 0, 0};
                placeholder.missing = true;
                results.append(placeholder);
            }
        }
    }
    // Undoes the regrouping done in fetchQuotes: results in the order MSFT, TSLA, AAPL return to
    // the saved AAPL, MSFT, TSLA.
    std::stable_sort(results.begin(), results.end(), [&](const StockData& a, const StockData& b) {
        return tickerSortIndex(a, selected) < tickerSortIndex(b, selected);
    });
    setStocks(results);
    setIsLoading(false);
    setLastFetch(m_clock.now());
    // With no new quote at all, the last failure in run order is reported even if older quotes are
    // still shown. With at least one, only tickers never fetched are named: AAPL fetched, MSFT
    // stale and TSLA never fetched gives "Failed to load TSLA".
    if (!anyQuote)
        setError(lastError.isEmpty() ? QStringLiteral("Could not load prices") : lastError);
    else if (!neverFetched.isEmpty())
        setError(QStringLiteral("Failed to load ") + neverFetched.join(QStringLiteral(", ")));
    else
        setError(std::nullopt);
}

void StocksProvider::saveSelectedTickers(const QStringList& tickers)
{
    const QVariant stored = m_defaults.object(stocks::kTickersKey);
    // Something is stored but does not read as a list of strings. This has to be handled before
    // the new list replaces it below.
    if (stored.isValid() && !m_defaults.stringArray(stocks::kTickersKey)) {
        // The user's unreadable list is set aside once rather than silently overwritten.
        const QString aside = stocks::kTickersKey + QStringLiteral(".unreadable");
        if (!m_defaults.object(aside).isValid()) {
            qCWarning(platform::lcStocks) << "Stored ticker list is unreadable; keeping it under" << aside;
            m_defaults.setObject(aside, stored);
        }
    }
    m_defaults.setStringArray(stocks::kTickersKey, normalizeTickers(tickers));
    setLastFetch(std::nullopt);
    // Forgetting the last start lets the next unforced fetchQuotes go ahead without waiting out
    // the interval.
    m_lastFetchStarted.reset();
}

void StocksProvider::toggleTicker(const QString& ticker)
{
    const QString upper = ticker.toUpper();
    // With nothing saved the list starts as the default ticker, so toggling MSFT on saves AAPL and
    // MSFT, and toggling AAPL off saves an empty list.
    QStringList list = loadSelectedTickers(m_defaults);
    if (isTickerSelected(m_defaults, upper))
        list.removeIf([&](const QString& entry) { return entry.toUpper() == upper; });
    else
        list.append(upper);
    saveSelectedTickers(list);
    // During a running refresh this call returns at once; the new selection is then fetched by a
    // later call.
    fetchQuotes(true);
}

// Sends one request and hands done either a quote or nothing. A failed request and an unreadable
// body look the same to the caller, which is all the fallback needs to know.
void StocksProvider::get(const QUrl& url, std::chrono::milliseconds timeout, QuoteReader read, QuoteCallback done)
{
    platform::HttpRequest request(platform::HttpMethod::Get, url);
    request.header("User-Agent", kUserAgent);
    // The caller's time can shorten the request timeout but not extend it; zero or less means the
    // full one.
    request.timeout = timeout.count() > 0 ? std::min(timeout, m_requestTimeout) : m_requestTimeout;
    // Quote answers are a few hundred bytes; a runaway body is refused rather than read into memory.
    request.maxResponseBytes = 4 * 1024 * 1024;
    platform::HttpCall* call = m_http.sendParsed(
        std::move(request),
        [read = std::move(read)](const platform::HttpResult& result) -> std::optional<StockData> {
            if (!result) {
                qCDebug(platform::lcStocks) << "Quote request failed:" << result.error().message;
                return std::nullopt;
            }
            return read(result->body);
        },
        std::move(done), this);
    // Filed under the current run so that deadlinePassed can abort it; a fallback request is added
    // in the same way.
    if (m_run && !m_run->completed)
        m_run->calls.append(call);
}

std::optional<QUrl> StocksProvider::stooqUrl(const QString& symbol) const
{
    // The f parameter sets the columns of the answer, and parseStooqCSV picks open and close by
    // their position, so the two must change together.
    const QString query = QStringLiteral("s=") + QString::fromLatin1(QUrl::toPercentEncoding(symbol.toLower()))
                          + QStringLiteral("&f=sd2t2ohlcv&h=&e=csv");
    const QUrl url = withPath(m_addresses.stooq, QStringLiteral("/q/l/"), query);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<QUrl> StocksProvider::chartUrl(const QString& symbol) const
{
    // Only the unreserved characters travel as they are: "GC=F" becomes "GC%3DF".
    const QByteArray encoded = QUrl::toPercentEncoding(symbol);
    const QUrl url = withPath(m_addresses.chart, QStringLiteral("/v8/finance/chart/") + QString::fromLatin1(encoded),
                              QStringLiteral("interval=1d&range=5d"));
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<QUrl> StocksProvider::coinGeckoUrl(const QString& coinId) const
{
    // The id goes into the query without encoding, so it must already be fit for one, as the
    // preset ids are.
    const QUrl url = withPath(m_addresses.coinGecko, QStringLiteral("/api/v3/coins/markets"),
                              QStringLiteral("vs_currency=usd&ids=") + coinId
                                  + QStringLiteral("&order=market_cap_desc&per_page=1&page=1&sparkline=false"));
    return url.isValid() ? std::optional(url) : std::nullopt;
}

void StocksProvider::fetchStooqQuote(const QString& symbol, const QString& ticker, const QString& name,
                                     QuoteCallback done, std::chrono::milliseconds timeout)
{
    const auto url = stooqUrl(symbol);
    if (!url)
        return done(std::nullopt);
    get(
        *url, timeout,
        [ticker, name](const QByteArray& body) -> std::optional<StockData> {
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(body);
            // Must come after the conversion to QString, which is when the decoding takes place
            // and an error is recorded.
            if (decoder.hasError())
                return std::nullopt;
            if (text.contains(QLatin1String("exceeded"), Qt::CaseInsensitive)
                && text.contains(QLatin1String("limit"), Qt::CaseInsensitive))
                return std::nullopt; // the service's rate-limit notice
            const auto prices = parseStooqCSV(text);
            if (!prices)
                return std::nullopt;
            const auto [open, close] = *prices;
            // The change is measured from the same row's open, not from an earlier close: open 200
            // and close 205 give a change of 5 and 2.5 percent.
            return StockData{ticker, name, close, close - open, changePercent(close - open, open)};
        },
        std::move(done));
}

// Asks the chart source, whose answer can bring its own name; fallbackName is used when it has
// none.
void StocksProvider::fetchChartQuote(const QString& symbol, const QString& ticker, const QString& fallbackName,
                                     QuoteCallback done, std::chrono::milliseconds timeout)
{
    const auto url = chartUrl(symbol);
    if (!url)
        return done(std::nullopt);
    get(
        *url, timeout,
        [ticker, fallbackName](const QByteArray& body) { return parseChartQuote(body, ticker, fallbackName); },
        std::move(done));
}

void StocksProvider::fetchCoinGeckoQuote(const QString& coinId, const QString& ticker, QuoteCallback done,
                                         std::chrono::milliseconds timeout)
{
    const auto url = coinGeckoUrl(coinId);
    if (!url)
        return done(std::nullopt);
    get(
        *url, timeout, [ticker](const QByteArray& body) { return parseCoinMarket(body, ticker); }, std::move(done));
}

std::optional<std::pair<double, double>> StocksProvider::parseStooqCSV(const QString& body)
{
    // "\r\n" comes first so that the pair counts as one break. Empty parts are skipped, so blank
    // lines do not shift the row index.
    static const QRegularExpression newlines(QStringLiteral("\r\n|[\n\r\u0085\u2028\u2029]"));
    const QStringList lines = body.split(newlines, Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return std::nullopt;
    // The first line is the header and the second the quote.
    // "AAPL.US,date,time,200,206,199,205,1000" gives open 200 from field 3 and close 205 from
    // field 6, hence the minimum of seven fields.
    const QStringList fields = lines[1].split(u',');
    if (fields.size() < 7)
        return std::nullopt;
    // "N/D" in the date column marks a symbol without data.
    if (fields[1].toUpper() == QLatin1String("N/D"))
        return std::nullopt;
    const auto open = parseDecimal(fields[3]);
    const auto close = parseDecimal(fields[6]);
    if (!open || !close)
        return std::nullopt;
    return std::pair{*open, *close};
}

std::optional<StockData> StocksProvider::parseChartQuote(const QByteArray& json, const QString& ticker,
                                                         const QString& fallbackName)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue chart = document.object().value(QLatin1String("chart"));
    if (!chart.isObject())
        return std::nullopt;
    const QJsonValue result = chart.toObject().value(QLatin1String("result"));
    if (!result.isArray() || result.toArray().isEmpty())
        return std::nullopt;
    // An array holding anything but objects is of another kind altogether.
    const QJsonArray results = result.toArray();
    if (!std::all_of(results.begin(), results.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return std::nullopt;
    const QJsonValue metaValue = results.first().toObject().value(QLatin1String("meta"));
    if (!metaValue.isObject())
        return std::nullopt;
    const QJsonObject meta = metaValue.toObject();
    const auto price = jsonNumberValue(meta.value(QLatin1String("regularMarketPrice")));
    if (!price)
        return std::nullopt;
    // Without either earlier close the price is its own reference, so the quote shows no change
    // instead of being dropped.
    const double reference = jsonNumberValue(meta.value(QLatin1String("chartPreviousClose")))
                                 .or_else([&] { return jsonNumberValue(meta.value(QLatin1String("previousClose"))); })
                                 .value_or(*price);
    const QString name = nonBlankString(meta, QStringLiteral("longName"))
                             .or_else([&] { return nonBlankString(meta, QStringLiteral("shortName")); })
                             .value_or(fallbackName);
    // A price of 105 against a reference of 100 gives a change of 5 and 5 percent.
    const double change = *price - reference;
    return StockData{ticker, name, *price, change, changePercent(change, reference)};
}

std::optional<StockData> StocksProvider::parseCoinMarket(const QByteArray& json, const QString& ticker)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return std::nullopt;
    const QJsonArray markets = document.array();
    if (markets.isEmpty()
        || !std::all_of(markets.begin(), markets.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return std::nullopt;
    const QJsonObject market = markets.first().toObject();
    const auto price = jsonNumberValue(market.value(QLatin1String("current_price")));
    // Only the price is required. A missing name becomes the ticker and missing change figures
    // become 0; the percentage is taken from the answer, not computed.
    if (!price)
        return std::nullopt;
    const QJsonValue nameValue = market.value(QLatin1String("name"));
    const QString name = nameValue.isString() ? nameValue.toString() : ticker;
    return StockData{ticker, name, *price,
                     jsonNumberValue(market.value(QLatin1String("price_change_24h"))).value_or(0.0),
                     jsonNumberValue(market.value(QLatin1String("price_change_percentage_24h"))).value_or(0.0)};
}

void StocksProvider::setStocks(QList<StockData> stocks)
{
    if (m_stocks == stocks)
        return;
    // Stored before the signal, so a listener that reads the quotes back sees the new list.
    m_stocks = std::move(stocks);
    emit stocksChanged();
}

void StocksProvider::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void StocksProvider::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void StocksProvider::setLastFetch(std::optional<QDateTime> lastFetch)
{
    if (m_lastFetch == lastFetch)
        return;
    m_lastFetch = std::move(lastFetch);
    emit lastFetchChanged();
}

std::optional<double> jsonNumberValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> chartSymbolForCommodity(const QString& ticker)
{
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("XAU"), QStringLiteral("GC=F")}, {QStringLiteral("XAG"), QStringLiteral("SI=F")},
        {QStringLiteral("CL"), QStringLiteral("CL=F")},  {QStringLiteral("CB"), QStringLiteral("BZ=F")},
        {QStringLiteral("NG"), QStringLiteral("NG=F")},  {QStringLiteral("HG"), QStringLiteral("HG=F")}};
    const auto it = symbols.constFind(ticker.toUpper());
    // No entry means no fallback: the commodity then settles without a quote if its first source
    // fails. A new commodity preset needs a row here to get one.
    if (it == symbols.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tessarine::widgets::market

#include "moc_StocksProvider.cpp"
