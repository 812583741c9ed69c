#pragma once

#include "palette/QuickCommand.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <optional>

namespace tessarine::platform {
class Clock;
class HttpClient;
} // namespace tessarine::platform

namespace tessarine::palette {

// Reads the central bank's daily reference-rate document: every element named "Cube" (any case) with
// a "currency" and a "rate" attribute gives one rate. Only finite rates above 0 under codes of three
// ASCII letters count, and a document with none is refused, so an error page cannot pass for rates.
namespace EcbFxRatesXmlParser {
std::expected<QHash<QString, double>, QString> parse(const QByteArray& document);
}

// The euro reference rates for the palette's currency rows, kept in memory for the run. It fetches only
// when asked (the palette opens, or a query looks like an amount of money), at most once per 12 hours
// after a success and at most once a minute after a failure.
class CurrencyRatesStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kRatesPath = QStringLiteral("/stats/eurofxref/eurofxref-daily.xml");
    static constexpr qint64 kMaxAgeSeconds = 43200;
    static constexpr qint64 kRetryAfterFailureSeconds = 60;
    static constexpr qint64 kMaxDocumentBytes = 1024 * 1024;

    // `baseUrl` is the rates host; the document's path is appended to its path.
    CurrencyRatesStore(platform::HttpClient& http, platform::Clock& clock, QUrl baseUrl, QObject* parent = nullptr);
    static CurrencyRatesStore& shared();
    // The default host, or TESSARINE_FX_RATES_URL.
    static QUrl defaultBaseUrl();

    // Units of each currency per euro; always holds "EUR" = 1.
    QHash<QString, double> eurQuotedRates() const { return m_rates; }
    std::optional<QDateTime> lastUpdated() const { return m_lastUpdated; }
    bool isRefreshing() const { return m_refreshing; }
    std::optional<QString> lastError() const { return m_lastError; }

    // Starts a fetch unless one runs, the rates are younger than `maxAgeSeconds`, or the last fetch
    // failed less than a minute ago. Returns at once.
    void refreshIfNeeded(qint64 maxAgeSeconds = kMaxAgeSeconds);
    // Stores a successful result (EUR set to 1) and stamps it now.
    void applyRates(QHash<QString, double> rates);
    std::optional<double> convert(double amount, const QString& from, const QString& to) const;

    // Inactivity limit of one fetch (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void ratesChanged();

private:
    void fetchRates();
    void finishWithError(const QString& message);

    platform::HttpClient& m_http;
    platform::Clock& m_clock;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout = std::chrono::seconds(60);
    QHash<QString, double> m_rates{{QStringLiteral("EUR"), 1.0}};
    std::optional<QDateTime> m_lastUpdated;
    std::optional<QDateTime> m_lastFailedAt;
    bool m_refreshing = false;
    std::optional<QString> m_lastError;
};

// "100 usd", "100 usd to eur", "100 usd in e": the amount in other currencies. Asks the store for a
// refresh. Before any rates arrived, one status row stands in for the conversions.
QList<ConversionPair> currencyConversions(CurrencyRatesStore& store, const QString& query);
QString formatCurrencyAmount(double amount, const QString& code);
bool isSubsequence(const QString& text, const QString& other);

} // namespace tessarine::palette
