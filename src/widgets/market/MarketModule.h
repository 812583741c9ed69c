#pragma once

#include "settings/WidgetRegistrar.h"

#include <memory>

namespace tessarine::widgets::market {

class StocksProvider;
class SystemStatsProvider;
class WeatherProvider;
struct StocksViewServices;
struct SystemMonitorViewServices;
struct WeatherViewServices;

// The market folder as the program holds it: the kit's instances it was registered over and the
// stocks, weather and system figures, each made when a view first needs it.
class MarketModule {
public:
    explicit MarketModule(settings::WidgetServices services);
    ~MarketModule();
    MarketModule(const MarketModule&) = delete;
    MarketModule& operator=(const MarketModule&) = delete;

    const settings::WidgetServices& services() const { return m_services; }
    // TESSARINE_<SERVICE>_URL moves the quote and weather services; the location comes from the
    // desktop's location service.
    StocksProvider& stocks();
    WeatherProvider& weather();
    SystemStatsProvider& systemStats();

    StocksViewServices stocksViews();
    WeatherViewServices weatherViews();
    SystemMonitorViewServices systemMonitorViews();

private:
    settings::WidgetServices m_services;
    std::unique_ptr<StocksProvider> m_stocks;
    std::unique_ptr<WeatherProvider> m_weather;
    std::unique_ptr<SystemStatsProvider> m_systemStats;
};

} // namespace tessarine::widgets::market
