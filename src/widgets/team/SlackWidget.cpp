/*
 * Ties the kind id "slack" to the functions that build its full view, strip item and settings
 * page. No view is built during registration: the shared manager and store are looked up inside
 * the makers, when one of them runs. The views work on the shared store, while the settings page
 * uses the store handed to it in its services.
 */
#include "widgets/team/SlackWidget.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/SlackManager.h"
#include "widgets/team/SlackMenuBarView.h"
#include "widgets/team/SlackSettingsView.h"
#include "widgets/team/SlackWidgetView.h"

namespace tessarine::widgets::team {

void registerSlackWidget(settings::WidgetRegistrar& registrar)
{
    const QString id = QStringLiteral("slack");
    settings::WidgetViewMakers makers;
    makers.makeView = [](QWidget* parent) -> QWidget* {
        return new SlackWidgetView(SlackManager::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new SlackMenuBarView(SlackManager::shared(), settings::WidgetSettingsStore::shared(),
                                    context.configureMenuBarPreview, parent);
    };
    // The makers are moved into the registrar, so they must not be used after this line.
    registrar.addViews(id, std::move(makers));
    registrar.addSettingsPage(id, [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        // The shared manager is made only when the page asks for a refresh.
        return new SlackSettingsView(services.store, [] { SlackManager::shared().refresh(); },
                                     SlackConnection::fromEnvironment().developerHost, parent);
    });
}

} // namespace tessarine::widgets::team
