#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::launcher {

// The app launcher's strip item and page in place of the catalogue's stand-ins ("applauncher"), made
// from `services`. The program calls this once at start, before the strip is built.
void registerAppLauncherWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::launcher
