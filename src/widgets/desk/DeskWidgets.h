#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::desk {

// The desk utilities (clipboard, emoji, web search, maps, quick controls): their strip items, main views
// and configure pages, in place of the catalogue's stand-ins, over the services handed in. The program
// calls this once at start, before the strip is built.
void registerDeskWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::desk
