#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::desk {

// The desk utilities' strip items, main views and configure pages, in place of the catalogue's
// stand-ins. The program calls this once at start, before the strip is built.
void registerDeskWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::desk
