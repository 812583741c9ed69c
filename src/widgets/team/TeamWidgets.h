#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::team {

// The Slack, Google Workspace and Jira widgets' views and configure pages, in place of the catalogue's
// stand-ins, all over one TeamModule made here on `services`. The program calls this once at start,
// before the strip is built.
void registerTeamWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::team
