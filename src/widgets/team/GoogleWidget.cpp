/*
 * Hands the registrar the functions that build the widget's full view, strip view and settings
 * page, all filed under one id. No view is built here.
 */
#include "widgets/team/GoogleWidget.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/GoogleMenuBarView.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleSettingsView.h"
#include "widgets/team/GoogleWidgetView.h"
#include "widgets/team/GoogleWorkspaceManager.h"

namespace tessarine::widgets::team {

void registerGoogleWorkspaceWidget(settings::WidgetRegistrar& registrar)
{
    const QString id = QStringLiteral("googleworkspace");
    settings::WidgetViewMakers makers;
    // The shared manager and page opener are looked up when a view is made, not at registration.
    makers.makeView = [](QWidget* parent) -> QWidget* {
        return new GoogleWorkspaceWidgetView(GoogleWorkspaceManager::shared(), GooglePageOpener::shared(), parent);
    };
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new GoogleMenuBarView(GoogleWorkspaceManager::shared(), settings::WidgetSettingsStore::shared(),
                                     GooglePageOpener::shared(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(id, std::move(makers));
    // Unlike the strip view, which takes the shared store, the page works on the store and
    // defaults passed in with its services.
    registrar.addSettingsPage(id, [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new GoogleWorkspaceSettingsView(services.store, GoogleWorkspaceManager::shared(), services.defaults, parent);
    });
}

} // namespace tessarine::widgets::team
