#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::team {

// The Jira kind's real views for its catalogue row (the board as main view, the strip item, the strip
// item as the configure window's preview draws it) and its configure page.
void registerJiraWidget(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::team
