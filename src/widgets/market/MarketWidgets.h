#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::market {

// The stocks, weather and system monitor views in place of the catalogue's stand-ins (strip items,
// their preview copies and main views), and the configure window's pages of "stocks" and
// "systemmonitor" ("weather" keeps the configure window's own section). The program calls this once
// at start, before the strip is built.
void registerMarketWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::market
