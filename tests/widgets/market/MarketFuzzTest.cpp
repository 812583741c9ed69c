// Bounded random inputs for every parser that reads outside text: the quote services' CSV and JSON,
// the forecast document and the kernel's /proc files. They must never crash or hang; what they
// return does not matter here. The seed is fixed so a failure repeats.

#include "platform/systemstats/ProcParsers.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/WeatherModel.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace tessarine::widgets::market {
namespace {

// Rounds per test; a quote round makes five parser calls, a forecast round two and a /proc round
// four.
constexpr int kRounds = 3000;

// Makes the inputs by editing a valid sample or by building random JSON. Both draw from one
// generator, so an added or removed draw changes every input after it in that test.
class Mutator {
public:
    explicit Mutator(quint32 seed) : m_random(seed) {}

    // Gives 0 to n - 1; n must be positive, which is why mutate() tests for empty text before it
    // passes a size.
    int below(int n) { return static_cast<int>(m_random.bounded(n)); }

    // A valid sample with a few random edits: flipped, inserted, deleted or duplicated bytes.
    QByteArray mutate(QByteArray text)
    {
        // Mostly characters that carry structure in CSV, JSON and numbers, plus a byte that is
        // never valid in UTF-8. The slash also ends the hex escape; a hex digit in its place would
        // be read as part of it.
        static const QByteArray interesting = ",\n\r:{}[]\"-.eE0123456789 \t\xff/N";
        const int edits = 1 + below(8);
        for (int i = 0; i < edits; ++i) {
            // Drawn anew for each edit, because an earlier one may have shortened or emptied the
            // text. It points at an existing byte, or at 0 when there is none.
            const int at = text.isEmpty() ? 0 : below(static_cast<int>(text.size()));
            switch (below(5)) {
            case 0:
                // An earlier removal can leave no byte to overwrite.
                if (!text.isEmpty())
                    text[at] = interesting[below(static_cast<int>(interesting.size()))];
                break;
            case 1:
                text.insert(at, interesting[below(static_cast<int>(interesting.size()))]);
                break;
            case 2:
                // Takes one to four bytes, fewer when the text ends sooner.
                text.remove(at, 1 + below(4));
                break;
            case 3:
                // Repeats up to 15 bytes right before themselves, which can double a field or a
                // bracket; a drawn length of 0 changes nothing.
                text.insert(at, text.mid(at, below(16)));
                break;
            default:
                if (!text.isEmpty())
                    text[at] = static_cast<char>(below(256));
                break;
            }
        }
        return text;
    }

    // A random JSON value a few levels deep, biased towards the shapes the parsers look for.
    QJsonValue value(int depth)
    {
        static const char* keys[] = {"chart",
                                     "result",
                                     "meta",
                                     "regularMarketPrice",
                                     "chartPreviousClose",
                                     "longName",
                                     "current_price",
                                     "name",
                                     "current",
                                     "temperature_2m",
                                     "weather_code",
                                     "minutely_15",
                                     "hourly",
                                     "time",
                                     "precipitation",
                                     "x"};
        // At depth 0 only the four scalar cases can be drawn, which ends the recursion. Above it,
        // two draws in seven give an object and one an array, so value(4) nests at most four
        // containers.
        switch (depth <= 0 ? below(4) : below(7)) {
        case 0:
            return QJsonValue(m_random.generateDouble() * 200 - 100);
        case 1:
            return QJsonValue(below(100));
        case 2:
            // Times run from 08:50:00 to 10:49:59, on both sides of the 09:00 that the forecast
            // test passes as now. One in four lacks its date.
            return QJsonValue(QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)
                                  .addSecs(below(7200) - 600)
                                  .toString(below(4) ? QStringLiteral("yyyy-MM-dd'T'HH:mm") : QStringLiteral("HH:mm")));
        case 3:
            return below(2) ? QJsonValue(true) : QJsonValue();
        case 4:
        case 5: {
            QJsonObject object;
            // The count is drawn once, up to four; a key drawn twice replaces its earlier value,
            // so the object may end up smaller.
            for (int i = below(5); i > 0; --i)
                object.insert(QString::fromLatin1(keys[below(std::size(keys))]), value(depth - 1));
            return object;
        }
        default: {
            QJsonArray array;
            for (int i = below(6); i > 0; --i)
                array.append(value(depth - 1));
            return array;
        }
        }
    }

private:
    QRandomGenerator m_random;
};

TEST(MarketFuzz, QuoteParsersSurviveMutatedAnswers)
{
    // Each test has its own seed, so its inputs stay the same when it runs alone.
    Mutator m(0x5eed0001);
    const QByteArray csv =
        "Symbol,Date,Time,Open,High,Low,Close,Volume\r\nAAPL.US,2026-01-14,22:00:09,200.5,1,1,210.25,9\r\n";
    const QByteArray chart =
        R"({"chart":{"result":[{"meta":{"regularMarketPrice":500,"chartPreviousClose":490,"longName":"SPDR"}}]}})";
    const QByteArray coin =
        R"([{"name":"Solana","current_price":150.5,"price_change_24h":3,"price_change_percentage_24h":2}])";
    for (int i = 0; i < kRounds; ++i) {
        // Decoding first turns invalid bytes into replacement characters, so this parser gets
        // text, while the two JSON parsers below get the raw bytes.
        StocksProvider::parseStooqCSV(QString::fromUtf8(m.mutate(csv)));
        StocksProvider::parseChartQuote(m.mutate(chart), QStringLiteral("SPY"), QStringLiteral("S&P"));
        StocksProvider::parseCoinMarket(m.mutate(coin), QStringLiteral("SOL"));
        // Only an object or array makes a document. A scalar from value(4) yields empty bytes, so
        // these rounds cover empty input too.
        const QByteArray generated = QJsonDocument::fromVariant(m.value(4).toVariant()).toJson();
        StocksProvider::parseChartQuote(generated, QStringLiteral("SPY"), QStringLiteral("S&P"));
        StocksProvider::parseCoinMarket(generated, QStringLiteral("SOL"));
    }
}

TEST(MarketFuzz, ForecastRuleSurvivesRandomDocuments)
{
    Mutator m(0x5eed0002);
    const QDateTime now(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < kRounds; ++i) {
        // Anything but an object becomes an empty document here.
        QJsonObject document = m.value(4).toObject();
        // Often give it the two series with random content, so the deep paths are reached.
        if (m.below(2)) {
            QJsonArray times, amounts, codes;
            // The three arrays grow together, so they start at equal length, 0 to 11 entries.
            // About one time in four is a date string and the rest are other scalars.
            for (int j = m.below(12); j > 0; --j) {
                times.append(m.value(0));
                amounts.append(m.below(4) ? QJsonValue(m.below(3) * 0.05) : m.value(0));
                // Three codes in four lie between -1 and 98; the others are arbitrary scalars.
                codes.append(m.below(4) ? QJsonValue(m.below(100) - 1) : m.value(0));
            }
            // Replaces whatever value(4) had put under the same key.
            document.insert(QStringLiteral("minutely_15"),
                            QJsonObject{{QStringLiteral("time"), times}, {QStringLiteral("precipitation"), amounts}});
            document.insert(QStringLiteral("hourly"),
                            QJsonObject{{QStringLiteral("time"), times}, {QStringLiteral("weather_code"), codes}});
        }
        // Both integer arguments also go down to -10, so zero and negative values are covered.
        buildShortTermForecast(document, m.below(120) - 10, now, m.below(90) - 10);
        // Compact text has no indentation for the edits to be wasted on.
        const QByteArray mutated = m.mutate(QJsonDocument(document).toJson(QJsonDocument::Compact));
        // Text broken beyond parsing gives an empty object, so a share of the rounds only repeats
        // that case.
        buildShortTermForecast(QJsonDocument::fromJson(mutated).object(), 3, now, 60);
    }
}

TEST(MarketFuzz, ProcParsersSurviveMutatedFiles)
{
    Mutator m(0x5eed0003);
    const QByteArray stat = "cpu  3000 1000 1000 5000 0 0 0 0 0 0\ncpu0 1500 500 500 2500 0 0 0 0 0 0\nintr 1\n";
    const QByteArray meminfo = "MemFree: 4000000 kB\nActive: 8000000 kB\nInactive: 2000000 kB\nUnevictable: 24000 kB\n"
                               "SUnreclaim: 64000 kB\nKernelStack: 4000 kB\nPageTables: 8000 kB\nZswap: 16000 kB\n";
    const QByteArray netdev = "Inter-| Receive | Transmit\n face |bytes packets|bytes\n"
                              "  lo: 10 1 0 0 0 0 0 0 20 1 0 0 0 0 0 0\neth0: 5 1 0 0 0 0 0 0 7 1 0 0 0 0 0 0\n";
    for (int i = 0; i < kRounds; ++i) {
        // mutate() takes its text by value, so each round edits the intact sample and damage does
        // not pile up.
        platform::parseProcStatCpu(m.mutate(stat));
        // The second argument runs from 1 to 65536 and includes values that are not powers of two.
        platform::parseMeminfo(m.mutate(meminfo), 1 + m.below(65536));
        platform::parseNetDev(m.mutate(netdev));
        platform::parseSigned(m.mutate("-42000"));
    }
}

} // namespace
} // namespace tessarine::widgets::market
