#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::team {

// The team service widgets' views and configure pages, in place of the catalogue's stand-ins. The
// program calls this once at start, before the strip is built.
void registerTeamWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::team
