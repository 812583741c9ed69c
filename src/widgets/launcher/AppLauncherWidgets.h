#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::launcher {

// The app launcher's strip item and page in place of the catalogue's stand-ins ("applauncher"). The
// program calls this once at start, before the strip is built.
void registerAppLauncherWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::launcher
