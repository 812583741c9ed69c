/*
 * Forwards registration to registerTeamWidgets, which adds the Jira, Slack and Google Workspace
 * widgets over one shared module.
 */
#include "widgets/team/TeamWidgetModule.h"

#include "widgets/team/TeamWidgets.h"

namespace tessarine::widgets::team {

void TeamWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    registerTeamWidgets(registrar, services);
}

} // namespace tessarine::widgets::team

#include "moc_TeamWidgetModule.cpp"
