#pragma once

namespace tessarine::configure {
struct ConfigureServices;
}

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::app {

// Runs the registration of every widget folder (and of the feed notices) into one registrar.
void registerWidgetFolders(settings::WidgetRegistrar& registrar);

// Puts what was registered in place: the views in the widget catalogue, the settings pages and
// dashboards in the configure window's page registry, and the hooks into `services`.
void applyWidgetRegistrations(const settings::WidgetRegistrar& registrar, configure::ConfigureServices& services);

// Both, for the running program: called once at start, before the strip is built.
void registerWidgets();

} // namespace tessarine::app
