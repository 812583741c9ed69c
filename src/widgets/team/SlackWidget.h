#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::team {

// The Slack kind's real views for its catalogue row (the full view, the strip item, the strip item as
// the configure window's preview draws it) and its configure page.
void registerSlackWidget(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::team
