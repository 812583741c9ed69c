#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::contacts {

// The FaceTime and Quick Text widgets' panels, strip items and pages in place of the catalogue's
// stand-ins ("facetime", "quicktext"), all over one ContactsModule made here on `services`. The program
// calls this once at start, before the strip is built.
void registerContactWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::contacts
