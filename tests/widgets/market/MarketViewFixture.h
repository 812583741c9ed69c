/*
 * Wires the market providers to fixed inputs: settings in memory, a fake clock, stored proc and
 * sys trees and a local HTTP server. The providers and the service bundles share the same
 * defaults, so a setting a test writes there reaches both. A test changes routes or defaults as it
 * needs, loads through loadQuotes() or loadWeather(), builds a view from a bundle and puts it up
 * with showOnStrip(). The members are declared in the order they depend on each other.
 */
#pragma once

#include "support/Screenshots.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "support/FakeLocationManager.h"
#include "support/FakeWorkspace.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/market/StocksMenuBarView.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/SystemMonitorMenuBarView.h"
#include "widgets/market/SystemStatsProvider.h"
#include "widgets/market/WeatherMenuBarView.h"
#include "widgets/market/WeatherProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QPalette>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessarine::widgets::market::testing {

using tessarine::testing::ScriptedResponse;

// Isolated instances of everything the market views read, with quote and weather services on
// loopback: AAPL, MSFT and NVDA through the CSV service, BTC through the crypto one.
class MarketViewTest : public ::testing::Test {
protected:
    // Members are built in the order of their declarations, not of this list. The server already
    // exists when the providers ask for its address, and defaults is filled before it is
    // dereferenced.
    MarketViewTest()
        : defaults(platform::UserDefaults::inMemory())
        , store(*defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); })
        , stocksProvider(*defaults, http, clock, {server.baseUrl(), server.baseUrl(), server.baseUrl()})
        , statsSource(QStringLiteral(TESSARINE_TEST_DATA_DIR "/systemstats/intel/proc"),
                      QStringLiteral(TESSARINE_TEST_DATA_DIR "/systemstats/intel/sys"), 4096)
        , statsProvider(statsSource)
        , weatherProvider(*defaults, http, clock, server.baseUrl(), [this] {
            auto manager = std::make_unique<tessarine::testing::FakeLocationManager>();
            // With location restricted, the machine's own position stays out of the tests.
            manager->status = platform::LocationAuthorizationStatus::restricted;
            return manager;
        })
    {
        // Chosen anew for each request by how the query begins, so the symbol must be its first
        // parameter, in lower case.
        server.route("GET", "/q/l/", [](const tessarine::testing::RecordedRequest& request) {
            const QByteArray query = request.query();
            // Only symbol, open and close vary. The three stocks cover a rise (229.10 to 231.47),
            // a fall (421.00 to 418.20) and no change.
            auto csv = [](const char* symbol, const char* open, const char* close) {
                return ScriptedResponse::text(QByteArray("Symbol,Date,Time,Open,High,Low,Close,Volume\n") + symbol
                                              + ",2026-01-14,22:00:09," + open + ",1,1," + close + ",9\n");
            };
            if (query.startsWith("s=aapl.us"))
                return csv("AAPL.US", "229.10", "231.47");
            if (query.startsWith("s=msft.us"))
                return csv("MSFT.US", "421.00", "418.20");
            if (query.startsWith("s=nvda.us"))
                return csv("NVDA.US", "134.90", "134.90");
            // Any other symbol gets an empty 404, which lets a test ask for a ticker that fails.
            return ScriptedResponse::text("", 404);
        });
        server.route(
            "GET", "/api/v3/coins/markets",
            ScriptedResponse::json(
                R"([{"name":"Bitcoin","current_price":97250,"price_change_24h":-1200,"price_change_percentage_24h":-1.22}])"));
        // Holds current weather only, without the series a rain note is made from. A test that
        // needs a note or a failure sets this route again.
        server.route("GET", "/v1/forecast",
                     ScriptedResponse::json(R"({"current":{"temperature_2m":12.5,"weather_code":61}})"));
        palette.setColor(QPalette::Window, QColor(30, 30, 32));
        palette.setColor(QPalette::WindowText, Qt::white);
    }

    StocksViewServices stocksServices() { return {stocksProvider, *defaults, store, center}; }
    SystemMonitorViewServices monitorServices() { return {statsProvider, *defaults, store}; }
    WeatherViewServices weatherServices()
    {
        // Pages are recorded in openedPages instead of being opened in a browser.
        return {weatherProvider, *defaults, store, workspace, entries, [this](const QUrl& url) { openedPages << url; }};
    }

    // Selects the tickers and waits for their quotes.
    void loadQuotes(const QStringList& tickers)
    {
        defaults->setStringArray(stocks::kTickersKey, tickers);
        // The fetch has to be under way before the wait below, which would otherwise end at once.
        stocksProvider.fetchQuotes(true);
        ASSERT_TRUE(tessarine::testing::waitUntil([this] { return !stocksProvider.isLoading(); }));
    }

    void loadWeather()
    {
        weatherProvider.refresh();
        // Waits for the end of the load, not for its success: a test with a failing route uses
        // this too. A failed ASSERT leaves only this function, and the calling test runs on.
        ASSERT_TRUE(tessarine::testing::waitUntil([this] { return !weatherProvider.isLoading(); }));
    }

    // Shows a strip view as the strip does: on a dark strip-coloured palette.
    void showOnStrip(QWidget* view)
    {
        view->setPalette(palette);
        view->setAutoFillBackground(true);
        // Sized before it is shown, so the first paint already has the final size; the events are
        // then processed so that callers find the view shown.
        view->adjustSize();
        view->show();
        QCoreApplication::processEvents();
    }

    static QString saveShot(QWidget* view, const QString& name)
    {
        return tessarine::testing::saveScreenshot(*view, QStringLiteral("market/") + name);
    }

    // Declared first, so it is destroyed last, after the providers that send requests to it.
    tessarine::testing::LoopbackHttpServer server;
    platform::HttpClient http;
    platform::FakeClock clock;
    // Must stay above store and the providers, which are constructed from the object it owns.
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store;
    tessarine::testing::FakeWorkspace workspace;
    // The applications folder the entries are looked up in.
    QTemporaryDir applications;
    // The folder is read through this at each call, so applications has to be declared before the
    // cache.
    strip::EntryCache entries{[this] { return QStringList{applications.path()}; }, {}};
    QList<QUrl> openedPages;
    StocksProvider stocksProvider;
    // Handed to statsProvider below, so it must be built before it.
    platform::ProcSystemStatsSource statsSource;
    SystemStatsProvider statsProvider;
    WeatherProvider weatherProvider;
    QPalette palette;
};

} // namespace tessarine::widgets::market::testing
