/*
 * Turns typed text such as "100 usd in e" into rows of converted amounts, using a table of
 * euro-based rates that is fetched over HTTP and held in memory. A query asks the store for a
 * refresh and is answered at once from whatever table is there; ratesChanged tells listeners when
 * a fetch begins, succeeds or fails. A fetch runs from refreshIfNeeded through fetchRates and the
 * XML parser to applyRates or finishWithError, and m_refreshing keeps a second one from starting
 * meanwhile. Rates are units per euro, so a conversion divides by the source rate and multiplies
 * by the target rate.
 */
#include "palette/CurrencyRatesStore.h"

#include "platform/clock/Clock.h"
#include "platform/net/HttpClient.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcCurrencyRates, "tessarine.palette.currency", QtInfoMsg)

namespace tessarine::palette {

namespace {

const QStringList& defaultCurrencyTargets()
{
    static const QStringList targets{QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
                                     QStringLiteral("CAD"), QStringLiteral("AUD"), QStringLiteral("JPY"),
                                     QStringLiteral("CHF"), QStringLiteral("CNY"), QStringLiteral("INR")};
    return targets;
}

// Expects upper case, so callers convert first. The explicit range refuses accented and other
// non-ASCII capitals, which QChar::isUpper would accept.
bool isCurrencyCode(const QString& code)
{
    if (code.size() != 3)
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

// GBP first unless it is the source; the rest in ascending order.
bool currencyCodeOrder(const QString& a, const QString& b, const QString& source)
{
    if (source != u"GBP") {
        if (a == u"GBP" && b != u"GBP")
            return true;
        // Also reached when both are GBP; answering false then keeps this a strict ordering, which
        // std::sort requires.
        if (b == u"GBP")
            return false;
    }
    return a < b;
}

std::optional<ConversionPair> conversionPair(const QHash<QString, double>& rates, double amount, const QString& source,
                                             const QString& target)
{
    const auto sourceRate = rates.constFind(source);
    const auto targetRate = rates.constFind(target);
    // The negated comparison refuses a NaN source rate as well as zero and negative ones; `<= 0.0`
    // would let NaN through to the division.
    if (sourceRate == rates.cend() || targetRate == rates.cend() || !(*sourceRate > 0.0))
        return std::nullopt;
    // Goes through the euro: with made-up rates of 1.25 for USD and 0.85 for GBP, 100 USD is 100 /
    // 1.25 = 80 euros, and 80 * 0.85 gives 68.00 GBP.
    const double result = amount / *sourceRate * *targetRate;
    const QString value = formatCurrencyAmount(result, target);
    return ConversionPair{formatCurrencyAmount(amount, source) + QStringLiteral(" = ") + value, value};
}

QList<ConversionPair> defaultCurrencyConversions(const QHash<QString, double>& rates, double amount,
                                                 const QString& source)
{
    QList<ConversionPair> pairs;
    for (const QString& code : defaultCurrencyTargets()) {
        if (code == source)
            continue;
        // A target the table lacks is left out without a message; an unknown source leaves the
        // whole list empty.
        if (auto pair = conversionPair(rates, amount, source, code))
            pairs.append(*pair);
    }
    return pairs;
}

// Treats `typed` as the start of a target code. Both `source` and `typed` must be upper case
// already, since the comparisons here respect case.
QList<ConversionPair> matchingCurrencyConversions(const QHash<QString, double>& rates, double amount,
                                                  const QString& source, const QString& typed)
{
    QStringList candidates;
    for (auto it = rates.cbegin(); it != rates.cend(); ++it) {
        const QString code = it.key().toUpper();
        if (code != source)
            candidates.append(code);
    }
    QStringList kept;
    for (const QString& code : candidates) {
        if (code.startsWith(typed))
            kept.append(code);
    }
    // Two letters that start no code are tried as letters in order with gaps, so "UD" can find
    // "USD" and "AUD". One letter gets no such second try.
    if (typed.size() == 2 && kept.isEmpty()) {
        for (const QString& code : candidates) {
            if (isSubsequence(typed, code))
                kept.append(code);
        }
    }
    // The hash gives its keys in no fixed order, so the sort must come before the cut to 12 rows;
    // otherwise the rows kept could vary between tables.
    std::sort(kept.begin(), kept.end(),
              [&](const QString& a, const QString& b) { return currencyCodeOrder(a, b, source); });
    QList<ConversionPair> pairs;
    for (const QString& code : kept.mid(0, 12)) {
        if (auto pair = conversionPair(rates, amount, source, code))
            pairs.append(*pair);
    }
    return pairs;
}

// Decimal text with "," between groups of three and round-half-even at the last digit kept.
QString groupedFixed(double amount, int fractionDigits)
{
    QString text = QString::number(amount, 'f', fractionDigits);
    bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(u'.');
    QString whole = dot < 0 ? text : text.left(dot);
    const QString rest = dot < 0 ? QString() : text.mid(dot);
    // Works from the right so that a comma put in does not shift the places still to come:
    // "1234567" becomes "1234,567" and then "1,234,567". The sign was taken off earlier, or "-123"
    // would become "-,123".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    // "-0.00" reads as zero.
    if (negative && QString(whole + rest).contains(QRegularExpression(QStringLiteral("[1-9]"))) == false)
        negative = false;
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

} // namespace

namespace EcbFxRatesXmlParser {

std::expected<QHash<QString, double>, QString> parse(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    // Names are then compared as written, prefix included, and an undeclared prefix is not an
    // error.
    reader.setNamespaceProcessing(false);
    QHash<QString, double> rates;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.qualifiedName().toString().toLower() != u"cube")
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // An element without both attributes is only passed over; the reader still goes on to the
        // elements nested in it.
        if (!attributes.hasAttribute(QStringLiteral("currency")) || !attributes.hasAttribute(QStringLiteral("rate")))
            continue;
        const QString code = attributes.value(QStringLiteral("currency")).toString().toUpper();
        bool ok = false;
        const double rate = attributes.value(QStringLiteral("rate")).toString().toDouble(&ok);
        // A bad entry is skipped without failing the document, and a code that occurs twice keeps
        // its last rate.
        if (ok && std::isfinite(rate) && rate > 0.0 && isCurrencyCode(code))
            rates.insert(code, rate);
    }
    // atEnd() is also true after a syntax error, so the loop ends there. Refusing the document
    // here drops the rates read before the break, and a cut-off download cannot replace a full
    // table with part of one.
    if (reader.hasError())
        return std::unexpected(reader.errorString());
    if (rates.isEmpty())
        return std::unexpected(QStringLiteral("The rates document holds no rate"));
    return rates;
}

} // namespace EcbFxRatesXmlParser

CurrencyRatesStore::CurrencyRatesStore(platform::HttpClient& http, platform::Clock& clock, QUrl baseUrl,
                                       QObject* parent)
    : QObject(parent), m_http(http), m_clock(clock), m_baseUrl(std::move(baseUrl))
{
}

CurrencyRatesStore& CurrencyRatesStore::shared()
{
    // Created at the first call and never deleted, so its destructor does not run at exit.
    static auto* store =
        new CurrencyRatesStore(platform::HttpClient::shared(), platform::Clock::system(), defaultBaseUrl());
    return *store;
}

QUrl CurrencyRatesStore::defaultBaseUrl()
{
    return platform::HttpClient::baseUrlFromEnvironment(QStringLiteral("fx_rates"),
                                                        QUrl(QStringLiteral("https://www.ecb.europa.eu")));
}

void CurrencyRatesStore::refreshIfNeeded(qint64 maxAgeSeconds)
{
    if (m_refreshing)
        return;
    const QDateTime now = m_clock.now();
    if (m_lastUpdated && m_lastUpdated->secsTo(now) < maxAgeSeconds)
        return;
    // This pause applies whatever maxAgeSeconds is, so queries typed while offline do not each
    // start a request.
    if (m_lastFailedAt && m_lastFailedAt->secsTo(now) < kRetryAfterFailureSeconds)
        return;
    // Set before the signal: a slot that runs another query from ratesChanged then sees a refresh
    // in progress, and its own call returns at the first test above.
    m_refreshing = true;
    m_lastError.reset();
    emit ratesChanged();
    fetchRates();
}

void CurrencyRatesStore::fetchRates()
{
    QUrl url = m_baseUrl;
    QString path = url.path();
    // kRatesPath begins with a slash, so trailing ones are cut to avoid a double slash in the
    // joined path.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + kRatesPath);
    platform::HttpRequest request(platform::HttpMethod::Get, url);
    request.timeout = m_timeout;
    request.maxResponseBytes = kMaxDocumentBytes;
    // The first callback only turns the response into a table or a message and does not touch the
    // store; the second one changes its state.
    m_http.sendParsed(
        std::move(request),
        [](const platform::HttpResult& result) -> std::expected<QHash<QString, double>, QString> {
            if (!result)
                return std::unexpected(result.error().message);
            return EcbFxRatesXmlParser::parse(result->body);
        },
        [this](std::expected<QHash<QString, double>, QString> rates) {
            if (!rates) {
                finishWithError(rates.error());
                return;
            }
            // Cleared before applyRates emits ratesChanged, so listeners that look at isRefreshing
            // from that signal see the fetch as finished.
            m_refreshing = false;
            m_lastFailedAt.reset();
            applyRates(std::move(*rates));
        },
        this);
}

// Leaves m_rates and m_lastUpdated alone, so after a failed refresh the older rates go on serving
// conversions.
void CurrencyRatesStore::finishWithError(const QString& message)
{
    qCWarning(lcCurrencyRates) << "Currency rates fetch failed:" << message;
    m_lastError = message;
    m_lastFailedAt = m_clock.now();
    m_refreshing = false;
    emit ratesChanged();
}

void CurrencyRatesStore::applyRates(QHash<QString, double> rates)
{
    // Conversions look up both currencies in the table, so the base currency needs an entry too;
    // this replaces any EUR value passed in.
    rates.insert(QStringLiteral("EUR"), 1.0);
    m_rates = std::move(rates);
    m_lastUpdated = m_clock.now();
    emit ratesChanged();
}

std::optional<double> CurrencyRatesStore::convert(double amount, const QString& from, const QString& to) const
{
    const auto source = m_rates.constFind(from.toUpper());
    const auto target = m_rates.constFind(to.toUpper());
    if (source == m_rates.cend() || target == m_rates.cend() || !(*source > 0.0))
        return std::nullopt;
    return amount / *source * *target;
}

QString formatCurrencyAmount(double amount, const QString& code)
{
    const QString upper = code.toUpper();
    // groupedFixed drops the minus sign when it finds no digit from 1 to 9, which would turn
    // "-inf" into "inf", so values that are not finite bypass it.
    QString text =
        std::isfinite(amount) ? groupedFixed(amount, upper == u"JPY" ? 0 : 2) : QString::asprintf("%.2f", amount);
    return text + u' ' + upper;
}

// Takes the earliest place for each character and searches on after it: for "UD" in "USD", U is
// found at 0 and D at 2. An empty `text` gives true.
bool isSubsequence(const QString& text, const QString& other)
{
    qsizetype at = 0;
    for (const QChar c : text) {
        at = other.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

QList<ConversionPair> currencyConversions(CurrencyRatesStore& store, const QString& query)
{
    // Spaces are optional, so "100usdtoeur" matches too. A sign, a grouping comma or a "to" with
    // no letter after it makes the whole text fail, which gives no rows.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([0-9]+(?:\.[0-9]+)?)\s*([A-Za-z]{3})\s*(?:(?:to|in)\s*([A-Za-z]{1,6}))?\s*$)"));
    const QString text = query.trimmed();
    if (text.isEmpty())
        return {};
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    bool ok = false;
    double amount = match.captured(1).toDouble(&ok);
    if (!ok)
        amount = 0.0;
    const QString source = match.captured(2).toUpper();
    const QString typed = match.captured(3).trimmed().toUpper();

    store.refreshIfNeeded(CurrencyRatesStore::kMaxAgeSeconds);
    const QHash<QString, double> rates = store.eurQuotedRates();
    // Before the first success the table holds just EUR, which is why fewer than two entries
    // counts as having no rates.
    if (!store.lastUpdated() && rates.size() < 2) {
        // A fetch that failed and is not retried yet leaves nothing to wait for.
        const bool failed = !store.isRefreshing() && store.lastError();
        return {{failed ? QStringLiteral("Currency rates unavailable (offline?)")
                        : QStringLiteral("Fetching currency rates…"),
                 QString()}};
    }
    if (!typed.isEmpty()) {
        // A complete known code gives exactly one row, even when it equals the source; the lists
        // below leave the source out. An unknown source gives no row.
        if (typed.size() == 3 && rates.contains(typed)) {
            const auto result = store.convert(amount, source, typed);
            if (!result)
                return {};
            const QString value = formatCurrencyAmount(*result, typed);
            return {{formatCurrencyAmount(amount, source) + QStringLiteral(" = ") + value, value}};
        }
        return matchingCurrencyConversions(rates, amount, source, typed);
    }
    return defaultCurrencyConversions(rates, amount, source);
}

} // namespace tessarine::palette

#include "moc_CurrencyRatesStore.cpp"
