#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::quickactions {

// The quick actions strip item and page in place of the catalogue's stand-ins ("quickactions"), made
// from `services`. The program calls this once at start, before the strip is built.
void registerQuickActionsWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::quickactions
