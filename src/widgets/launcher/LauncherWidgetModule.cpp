/*
 * Connects the launcher to a registrar: its views and settings page, its palette rows, and the
 * hook that adds an application by path.
 */
#include "widgets/launcher/LauncherWidgetModule.h"

#include "settings/FocusGroupManager.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherWidgets.h"
#include "widgets/launcher/LauncherPaletteRows.h"

namespace tessarine::widgets::launcher {

void addToAppLauncher(AppLauncherManager& launcher, const settings::FocusGroupManager& groups,
                      const QString& applicationPath)
{
    // The group is read at each call, so the application goes to whichever one is active at that
    // moment.
    launcher.addApp(applicationPath, groups.activeFocusGroupId());
}

void LauncherWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar,
                                           const settings::WidgetServices& services)
{
    registerAppLauncherWidgets(registrar, services);
    addLauncherPaletteRows(registrar);
    // The launcher's store comes into being only when an application is first added from the tray.
    registrar.hooks().addToAppLauncher = [&groups = services.focusGroups](const QString& path) {
        // `groups` is a reference taken at registration, so what it refers to must live as long as
        // the hook can be called.
        addToAppLauncher(AppLauncherManager::shared(), groups, path);
    };
}

} // namespace tessarine::widgets::launcher

#include "moc_LauncherWidgetModule.cpp"
