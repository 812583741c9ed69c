#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::git {

// The git widget's views and its settings page, in place of the catalogue's stand-ins, made from
// `services`. The program calls it once at start, before the strip is built.
void registerGitWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::git
