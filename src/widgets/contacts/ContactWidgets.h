#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::contacts {

// The FaceTime and Quick Text widgets' panels, strip items and pages in place of the catalogue's
// stand-ins ("facetime", "quicktext"). The program calls this once at start, before the strip is built.
void registerContactWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::contacts
