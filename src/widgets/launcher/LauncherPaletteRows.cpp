/*
 * Supplies palette rows that launch favourites, reading the launcher's current apps afresh at each
 * call and passing them with the filter to settings::appLauncherCommands.
 */
#include "widgets/launcher/LauncherPaletteRows.h"

#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/launcher/AppLauncherManager.h"

namespace tessarine::widgets::launcher {

settings::CommandProvider appLauncherProvider(AppLauncherManager& launcher)
{
    // The launcher is held by reference here and in each row's callback, so it must outlive the
    // provider and its rows; the app is copied into the callback.
    return [&launcher](const QString& filter) {
        QList<settings::FavouriteCommandItem> favourites;
        for (const FavouriteApp& app : launcher.currentApps()) {
            // The entry's own name: a desktop file's name is an id ("org.gnome.Nautilus"), not what
            // the user calls the application.
            favourites.append(
                {app.idString(), launcher.displayName(app), [&launcher, app] { launcher.launchApp(app); }});
        }
        return settings::appLauncherCommands(favourites, filter);
    };
}

void addLauncherPaletteRows(settings::WidgetRegistrar& registrar)
{
    registrar.addPaletteRows(QStringLiteral("applauncher"), [](const QString& filter) {
        // A local static, so the shared manager is first asked for when this callback first runs,
        // not at registration.
        static const settings::CommandProvider provider = appLauncherProvider(AppLauncherManager::shared());
        return provider(filter);
    });
}

} // namespace tessarine::widgets::launcher
