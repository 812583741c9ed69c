#include "widgets/team/TeamWidgets.h"

#include "widgets/team/GoogleWidget.h"
#include "widgets/team/JiraWidget.h"
#include "widgets/team/SlackWidget.h"

namespace tessarine::widgets::team {

void registerTeamWidgets(settings::WidgetRegistrar& registrar)
{
    registerJiraWidget(registrar);
    registerSlackWidget(registrar);
    registerGoogleWorkspaceWidget(registrar);
}

} // namespace tessarine::widgets::team
