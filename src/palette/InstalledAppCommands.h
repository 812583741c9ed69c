#pragma once

#include "palette/InstalledAppsIndexStore.h"
#include "palette/QuickCommand.h"

#include <QIcon>
#include <QList>

namespace tessarine::platform {
class Workspace;
}

namespace tessarine::palette {

class AppLaunchHistoryStore;

// The icon an application's entry names, by theme name or path; a generic one when there is none.
QIcon installedAppIcon(const InstalledApp& app);

// "openapp-<id>" rows for the best 16 applications; running one counts the launch, then starts the
// entry's program (never through a shell).
QList<QuickCommand> installedAppCommands(const InstalledAppsIndexStore& index, AppLaunchHistoryStore& history,
                                         platform::Workspace* workspace, const QString& text);

void launchInstalledApp(const InstalledApp& app, AppLaunchHistoryStore& history, platform::Workspace* workspace);

} // namespace tessarine::palette
