/*
 * Passes the registrar and services straight on to registerMarketWidgets, so the class holds no
 * registration logic itself.
 */
#include "widgets/market/MarketWidgetModule.h"

#include "widgets/market/MarketWidgets.h"

namespace tessarine::widgets::market {

void MarketWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    registerMarketWidgets(registrar, services);
}

} // namespace tessarine::widgets::market

#include "moc_MarketWidgetModule.cpp"
