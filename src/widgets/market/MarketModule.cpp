/*
 * Builds the stocks, weather and system figure providers on first request and bundles each with
 * the services its views take. Each provider accessor makes its object once, keeps it in a member
 * and returns a reference to it, so views asking the same module share one provider. The bundle
 * methods go through those accessors, so asking for a bundle is enough to create the provider.
 */
#include "widgets/market/MarketModule.h"

#include "widgets/market/StocksMenuBarView.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/SystemMonitorMenuBarView.h"
#include "widgets/market/SystemStatsProvider.h"
#include "widgets/market/WeatherMenuBarView.h"
#include "widgets/market/WeatherProvider.h"

#include "platform/location/LocationManager.h"
#include "platform/net/HttpClient.h"
#include "platform/workspace/Workspace.h"
#include "platform/workspace/DesktopOpener.h"
#include "strip/EntryCache.h"

namespace tessarine::widgets::market {

MarketModule::MarketModule(settings::WidgetServices services) : m_services(services)
{
}

// Defined here, where the provider types are complete: the header only declares them, and
// unique_ptr needs the full type to delete. The providers are declared after m_services and so are
// destroyed before it.
MarketModule::~MarketModule() = default;

StocksProvider& MarketModule::stocks()
{
    // The check and the creation are not locked, so calls must not race. The reference returned
    // stays good as long as the module lives.
    if (!m_stocks)
        m_stocks = std::make_unique<StocksProvider>(m_services.defaults, m_services.http, m_services.clock,
                                                    StocksServiceAddresses::fromEnvironment());
    return *m_stocks;
}

WeatherProvider& MarketModule::weather()
{
    // The location manager is passed as a factory, so building the provider here does not itself
    // run the lambda that makes one.
    if (!m_weather)
        m_weather = std::make_unique<WeatherProvider>(
            m_services.defaults, m_services.http, m_services.clock,
            platform::HttpClient::baseUrlFromEnvironment(QStringLiteral("open-meteo"),
                                                         QUrl(QStringLiteral("https://api.open-meteo.com"))),
            [] { return std::make_unique<platform::PositioningLocationManager>(); });
    return *m_weather;
}

SystemStatsProvider& MarketModule::systemStats()
{
    if (!m_systemStats)
        m_systemStats = std::make_unique<SystemStatsProvider>(platform::ProcSystemStatsSource::shared());
    return *m_systemStats;
}

StocksViewServices MarketModule::stocksViews()
{
    return {stocks(), m_services.defaults, m_services.store, m_services.notifications};
}

WeatherViewServices MarketModule::weatherViews()
{
    return {weather(),
            m_services.defaults,
            m_services.store,
            platform::Workspace::shared(),
            strip::EntryCache::shared(),
            [](const QUrl& url) { platform::openWithDesktopHandler(url); }};
}

SystemMonitorViewServices MarketModule::systemMonitorViews()
{
    return {systemStats(), m_services.defaults, m_services.store};
}

} // namespace tessarine::widgets::market
