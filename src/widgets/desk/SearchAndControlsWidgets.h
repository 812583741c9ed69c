#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::desk {

// The web search, maps and quick controls widgets' strip items, full views and configure pages, in
// place of the catalogue's stand-ins. The program calls this once at start, before the strip is built.
void registerSearchAndControlsWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::desk
