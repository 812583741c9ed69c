#include "widgets/market/MarketWidgets.h"

#include "settings/WidgetCatalogue.h"
#include "widgets/market/MarketPages.h"
#include "widgets/market/StocksPages.h"
#include "widgets/market/StocksProvider.h"

namespace tessarine::widgets::market {

void registerMarketWidgets()
{
    settings::WidgetViewMakers stocks;
    stocks.makeView = [](QWidget* parent) -> QWidget* { return new StocksWidgetView(StocksViewServices::shared(), parent); };
    stocks.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new StocksMenuBarView(StocksViewServices::shared(), context.configureMenuBarPreview, parent);
    };
    settings::registerWidgetViews(QStringLiteral("stocks"), std::move(stocks));

    settings::WidgetViewMakers weather;
    weather.makeView = [](QWidget* parent) -> QWidget* { return new WeatherWidgetView(WeatherViewServices::shared(), parent); };
    weather.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new WeatherMenuBarView(WeatherViewServices::shared(), context.configureMenuBarPreview, parent);
    };
    settings::registerWidgetViews(QStringLiteral("weather"), std::move(weather));

    settings::WidgetViewMakers monitor;
    monitor.makeView = [](QWidget* parent) -> QWidget* {
        return new SystemMonitorWidgetView(SystemMonitorViewServices::shared().defaults, parent);
    };
    monitor.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new SystemMonitorMenuBarView(SystemMonitorViewServices::shared(), context.configureMenuBarPreview, parent);
    };
    settings::registerWidgetViews(QStringLiteral("systemmonitor"), std::move(monitor));
}

QWidget* makeStocksSettingsPage(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                                platform::NotificationCenter& notifications, QWidget* parent)
{
    return new StocksSettingsSection(StocksViewServices{StocksProvider::shared(), defaults, store, notifications}, parent);
}

QWidget* makeSystemMonitorSettingsPage(platform::UserDefaults& defaults, QWidget* parent)
{
    return new SystemMonitorWidgetView(defaults, parent);
}

} // namespace tessarine::widgets::market
