/*
 * Hands the registrar the functions that later build the launcher's strip view, its view and its
 * settings page, so registering makes no widget itself. The two view makers share one copy of the
 * services, while the settings page maker works from the services passed to it on each call. Both
 * routes ask AppLauncherManager::forServices for the manager only when a widget is being made.
 */
#include "widgets/launcher/AppLauncherWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherMenuBarView.h"
#include "widgets/launcher/AppLauncherSettingsPage.h"

#include <memory>

namespace tessarine::widgets::launcher {

namespace {

const QString kWidgetId = QStringLiteral("applauncher");

// What the launcher's views are made from: the kit instances the folder was registered with and the
// favourites manager over them, made on first use.
struct AppLauncherModule {
    settings::WidgetServices services;

    AppLauncherManager& manager() const { return AppLauncherManager::forServices(services); }
};

} // namespace

void registerAppLauncherWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // Both makers capture this pointer by value, so the module outlasts this call and lives until
    // the last copy of either maker is gone.
    const auto module = std::make_shared<AppLauncherModule>(AppLauncherModule{services});
    settings::WidgetViewMakers makers;
    makers.makeView = [module](QWidget* parent) -> QWidget* {
        const settings::WidgetServices& kit = module->services;
        return new AppLauncherSettingsPage(module->manager(), kit.store, kit.focusGroups, kit.defaults, parent);
    };
    makers.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new AppLauncherMenuBarView(module->manager(), module->services.store, context, parent);
    };
    registrar.addViews(kWidgetId, std::move(makers));
    registrar.addSettingsPage(kWidgetId, [](settings::WidgetServices page, QWidget* parent) -> QWidget* {
        return new AppLauncherSettingsPage(AppLauncherManager::forServices(page), page.store, page.focusGroups,
                                           page.defaults, parent);
    });
}

} // namespace tessarine::widgets::launcher
