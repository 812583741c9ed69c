#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::feed {

// The feed notices' strip item and its configure page, in place of the catalogue's stand-in. The
// program calls this once at start, before the strip is built.
void registerFeedWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::feed
