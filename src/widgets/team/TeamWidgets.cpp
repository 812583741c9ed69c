#include "widgets/team/TeamWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/GoogleMenuBarView.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/GoogleWorkspaceSettingsPage.h"
#include "widgets/team/GoogleWorkspaceWidgetView.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraMenuBarView.h"
#include "widgets/team/JiraSettingsPage.h"
#include "widgets/team/JiraWidgetView.h"
#include "widgets/team/SlackManager.h"
#include "widgets/team/SlackMenuBarView.h"
#include "widgets/team/SlackSettingsPage.h"
#include "widgets/team/SlackWidgetView.h"
#include "widgets/team/TeamModule.h"

#include <QCoreApplication>

namespace tessarine::widgets::team {

namespace {

// The full view, the strip item and the strip item as the configure window's preview draws it.
void addSlack(settings::WidgetRegistrar& registrar, TeamModule* module)
{
    const QString id = QStringLiteral("slack");
    settings::WidgetViewMakers makers;
    makers.makeView = [module](QWidget* parent) -> QWidget* {
        return new SlackWidgetView(module->slack(), module->services().store, parent);
    };
    makers.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new SlackMenuBarView(module->slack(), module->services().store, context.configureMenuBarPreview, parent);
    };
    registrar.addViews(id, std::move(makers));
    registrar.addSettingsPage(id, [module](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        // The manager is made only when the page asks for a refresh.
        return new SlackSettingsPage(
            services.store, [module] { module->slack().refresh(); }, SlackConnection::fromEnvironment().developerHost,
            parent);
    });
}

// The board as main view, the strip item and its preview.
void addJira(settings::WidgetRegistrar& registrar, TeamModule* module)
{
    const QString id = QStringLiteral("jira");
    settings::WidgetViewMakers makers;
    makers.makeView = [module](QWidget* parent) -> QWidget* {
        return new JiraWidgetView(module->jira(), module->services().store, parent);
    };
    makers.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new JiraMenuBarView(module->jira(), module->services().store, context.configureMenuBarPreview, parent);
    };
    registrar.addViews(id, std::move(makers));
    registrar.addSettingsPage(id, [module](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        // The page shows why the last refresh failed, so it needs the manager; making one sends nothing.
        return new JiraSettingsPage(services.store, &module->jira(), JiraConnection::fromEnvironment().gateway, parent);
    });
}

void addGoogleWorkspace(settings::WidgetRegistrar& registrar, TeamModule* module)
{
    const QString id = QStringLiteral("googleworkspace");
    settings::WidgetViewMakers makers;
    makers.makeView = [module](QWidget* parent) -> QWidget* {
        return new GoogleWorkspaceWidgetView(module->google(), module->googlePages(), parent);
    };
    makers.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new GoogleMenuBarView(module->google(), module->services().store, module->googlePages(),
                                     context.configureMenuBarPreview, parent);
    };
    registrar.addViews(id, std::move(makers));
    registrar.addSettingsPage(id, [module](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new GoogleWorkspaceSettingsPage(services.store, module->google(), services.defaults, parent);
    });
}

} // namespace

void registerTeamWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // Lives as long as the program: the registered makers reach it for every view and page. A store
    // that ends sooner (a test's) takes the module with it, so no refresh of the module's reads it after.
    auto* module = new TeamModule(services, QCoreApplication::instance());
    QObject::connect(&services.store, &QObject::destroyed, module, [module] { delete module; });
    addJira(registrar, module);
    addSlack(registrar, module);
    addGoogleWorkspace(registrar, module);
}

} // namespace tessarine::widgets::team
