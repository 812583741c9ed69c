#include "widgets/team/JiraWidget.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraMenuBarView.h"
#include "widgets/team/JiraSettingsView.h"
#include "widgets/team/JiraWidgetView.h"

namespace tessarine::widgets::team {

settings::WidgetViewMakers jiraWidgetViewMakers()
{
    settings::WidgetViewMakers makers;
    makers.makeView = [](QWidget* parent) -> QWidget* {
        return new JiraWidgetView(JiraManager::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new JiraMenuBarView(JiraManager::shared(), settings::WidgetSettingsStore::shared(),
                                   context.configureMenuBarPreview, parent);
    };
    return makers;
}

QWidget* makeJiraSettingsView(QWidget* parent)
{
    return new JiraSettingsView(settings::WidgetSettingsStore::shared(), JiraManager::shared(), parent);
}

} // namespace tessarine::widgets::team
