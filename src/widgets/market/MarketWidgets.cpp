#include "widgets/market/MarketWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "widgets/market/MarketPages.h"
#include "widgets/market/StocksPages.h"
#include "widgets/market/StocksProvider.h"

namespace tessarine::widgets::market {

void registerMarketWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers stocks;
    stocks.makeView = [](QWidget* parent) -> QWidget* { return new StocksWidgetView(StocksViewServices::shared(), parent); };
    stocks.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new StocksMenuBarView(StocksViewServices::shared(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("stocks"), std::move(stocks));
    registrar.addSettingsPage(QStringLiteral("stocks"), [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new StocksSettingsSection(
            StocksViewServices{StocksProvider::shared(), services.defaults, services.store, services.notifications}, parent);
    });

    settings::WidgetViewMakers weather;
    weather.makeView = [](QWidget* parent) -> QWidget* { return new WeatherWidgetView(WeatherViewServices::shared(), parent); };
    weather.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new WeatherMenuBarView(WeatherViewServices::shared(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("weather"), std::move(weather));

    settings::WidgetViewMakers monitor;
    monitor.makeView = [](QWidget* parent) -> QWidget* {
        return new SystemMonitorWidgetView(SystemMonitorViewServices::shared().defaults, parent);
    };
    monitor.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new SystemMonitorMenuBarView(SystemMonitorViewServices::shared(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("systemmonitor"), std::move(monitor));
    registrar.addSettingsPage(QStringLiteral("systemmonitor"), [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new SystemMonitorWidgetView(services.defaults, parent);
    });
}

} // namespace tessarine::widgets::market
