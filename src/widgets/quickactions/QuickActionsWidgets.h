#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::quickactions {

// The quick actions strip item and page in place of the catalogue's stand-ins ("quickactions"). The
// program calls this once at start, before the strip is built.
void registerQuickActionsWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::quickactions
