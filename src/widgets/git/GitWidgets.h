#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::git {

// The git widget's views and its settings page, in place of the catalogue's stand-ins. The program
// calls it once at start, before the strip is built; the git manager itself is made at launch.
void registerGitWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::git
