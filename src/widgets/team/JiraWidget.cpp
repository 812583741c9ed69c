/*
 * Registers the Jira widget's views and settings page under one id, as factories that build a
 * widget when called. The views use the shared manager and the shared settings store, so they show
 * the same issues.
 */
#include "widgets/team/JiraWidget.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraMenuBarView.h"
#include "widgets/team/JiraSettingsView.h"
#include "widgets/team/JiraWidgetView.h"

namespace tessarine::widgets::team {

void registerJiraWidget(settings::WidgetRegistrar& registrar)
{
    const QString id = QStringLiteral("jira");
    settings::WidgetViewMakers makers;
    // JiraManager::shared() is called inside the makers, so registering alone does not touch the
    // manager.
    makers.makeView = [](QWidget* parent) -> QWidget* {
        return new JiraWidgetView(JiraManager::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new JiraMenuBarView(JiraManager::shared(), settings::WidgetSettingsStore::shared(),
                                   context.configureMenuBarPreview, parent);
    };
    registrar.addViews(id, std::move(makers));
    // The page gets its store from the services it is handed, not from the shared store the views
    // use.
    registrar.addSettingsPage(id, [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        // The shared manager is made only when the page asks for a refresh.
        return new JiraSettingsView(services.store, [] { JiraManager::shared().refreshJira(); },
                                    JiraConnection::fromEnvironment().gateway, parent);
    });
}

} // namespace tessarine::widgets::team
