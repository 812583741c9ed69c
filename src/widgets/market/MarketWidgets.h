#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::market {

// The stocks, weather and system monitor views in place of the catalogue's stand-ins (strip items,
// their preview copies and main views) and their configure pages, all working with one module of the
// folder made over `services`. The program calls this once at start, before the strip is built.
void registerMarketWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);
// Over the program's instances.
void registerMarketWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::market
