#include "widgets/team/TeamWidgets.h"

#include "widgets/team/JiraWidget.h"

namespace tessarine::widgets::team {

void registerTeamWidgets(settings::WidgetRegistrar& registrar)
{
    registerJiraWidget(registrar);
}

} // namespace tessarine::widgets::team
