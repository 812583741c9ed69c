/*
 * Gives the registrar the factories for the stocks, weather and system monitor widgets: a main
 * view, a strip view and a settings page each. Registration builds a single MarketModule and no
 * widgets; the view factories share that module and ask it for their services when they are
 * called. The settings pages take their defaults from the page services passed with each call.
 */
#include "widgets/market/MarketWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "widgets/market/MarketModule.h"
#include "widgets/market/StocksMenuBarView.h"
#include "widgets/market/StocksSettingsPage.h"
#include "widgets/market/StocksWidgetView.h"
#include "widgets/market/SystemMonitorMenuBarView.h"
#include "widgets/market/SystemMonitorWidgetView.h"
#include "widgets/market/WeatherMenuBarView.h"
#include "widgets/market/WeatherSettingsPage.h"
#include "widgets/market/WeatherWidgetView.h"

#include <memory>

namespace tessarine::widgets::market {

void registerMarketWidgets(settings::WidgetRegistrar& registrar)
{
    registerMarketWidgets(registrar, settings::WidgetServices::program());
}

void registerMarketWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // The providers are made when a view first needs them, not here.
    auto module = std::make_shared<MarketModule>(services);

    settings::WidgetViewMakers stocks;
    // Capturing the shared pointer by value keeps the module alive for as long as one of these
    // closures exists, after the local variable is gone.
    stocks.makeView = [module](QWidget* parent) -> QWidget* {
        return new StocksWidgetView(module->stocksViews(), parent);
    };
    stocks.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new StocksMenuBarView(module->stocksViews(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("stocks"), std::move(stocks));
    // The page works on the same stocks object as the views, but its defaults, store and
    // notifications come from the page services, so those may be other instances than the views
    // use.
    registrar.addSettingsPage(
        QStringLiteral("stocks"), [module](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
            return new StocksSettingsPage(
                StocksViewServices{module->stocks(), page.defaults, page.store, page.notifications}, parent);
        });

    settings::WidgetViewMakers weather;
    weather.makeView = [module](QWidget* parent) -> QWidget* {
        return new WeatherWidgetView(module->weatherViews(), parent);
    };
    weather.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new WeatherMenuBarView(module->weatherViews(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("weather"), std::move(weather));
    // Captures no module, since the page needs nothing but its defaults; this closure therefore
    // does not extend the module's life.
    registrar.addSettingsPage(QStringLiteral("weather"),
                              [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  return new WeatherSettingsPage(page.defaults, parent);
                              });

    settings::WidgetViewMakers monitor;
    monitor.makeView = [module](QWidget* parent) -> QWidget* {
        return new SystemMonitorWidgetView(module->services().defaults, parent);
    };
    monitor.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new SystemMonitorMenuBarView(module->systemMonitorViews(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("systemmonitor"), std::move(monitor));
    // The settings page is the same widget class as the main view; only the source of the defaults
    // differs, the page services here and the module's services in makeView.
    registrar.addSettingsPage(QStringLiteral("systemmonitor"),
                              [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  return new SystemMonitorWidgetView(page.defaults, parent);
                              });
}

} // namespace tessarine::widgets::market
