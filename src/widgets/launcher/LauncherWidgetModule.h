#pragma once

#include "settings/WidgetModule.h"

#include <QObject>

namespace tessarine::settings {
class FocusGroupManager;
}

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// Adds an application to the launcher's list of the active focus group (the tray menu's entry).
void addToAppLauncher(AppLauncherManager& launcher, const settings::FocusGroupManager& groups,
                      const QString& applicationPath);

// The folder as a module the program loads when one of its kinds is first needed.
class LauncherWidgetModule final : public QObject, public settings::WidgetModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vantorel.Tessarine.WidgetModule/1" FILE "module.json")
    Q_INTERFACES(tessarine::settings::WidgetModule)
public:
    void registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services) override;
};

} // namespace tessarine::widgets::launcher
