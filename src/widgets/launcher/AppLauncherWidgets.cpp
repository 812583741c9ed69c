#include "widgets/launcher/AppLauncherWidgets.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherMenuBarView.h"
#include "widgets/launcher/AppLauncherWidgetView.h"

namespace tessarine::widgets::launcher {

namespace {

const QString kWidgetId = QStringLiteral("applauncher");

} // namespace

void registerAppLauncherWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers makers;
    makers.makeView = [](QWidget* parent) -> QWidget* {
        return new AppLauncherWidgetView(AppLauncherManager::shared(), settings::WidgetSettingsStore::shared(),
                                         settings::FocusGroupManager::shared(), platform::UserDefaults::shared(), parent);
    };
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new AppLauncherMenuBarView(AppLauncherManager::shared(), settings::WidgetSettingsStore::shared(), context,
                                          parent);
    };
    registrar.addViews(kWidgetId, std::move(makers));
    registrar.addSettingsPage(kWidgetId, [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new AppLauncherWidgetView(AppLauncherManager::shared(), services.store, services.focusGroups,
                                         services.defaults, parent);
    });
}

} // namespace tessarine::widgets::launcher
