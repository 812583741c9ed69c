#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::team {

// The Google Workspace kind's real views for its catalogue row (full view, strip item, the strip item as
// the configure window's preview draws it) and its configure page.
void registerGoogleWorkspaceWidget(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::team
