#include "widgets/market/MarketWidgetModule.h"

#include "widgets/market/MarketWidgets.h"
#include "widgets/market/WeatherSettingsPage.h"

namespace tessarine::widgets::market {

void MarketWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    Q_UNUSED(services);
    registerMarketWidgets(registrar);
    registrar.addSettingsPage(QStringLiteral("weather"), [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
        return new WeatherSettingsPage(page.defaults, parent);
    });
}

} // namespace tessarine::widgets::market
