#include "palette/InstalledAppCommands.h"

#include "palette/AppLaunchHistoryStore.h"
#include "palette/FileTypeIcons.h"

#include "platform/workspace/Workspace.h"

#include <QPointer>

namespace tessarine::palette {

QIcon installedAppIcon(const InstalledApp& app)
{
    // By the entry's icon name, once per name: the entry's file is not read again at every key
    // press, and the palette draws each name's picture ahead in idle time. GUI thread only.
    return FileTypeIcons::shared().iconNamed(app.iconName);
}

void launchInstalledApp(const InstalledApp& app, AppLaunchHistoryStore& history, platform::Workspace* workspace)
{
    history.record(app.id);
    if (workspace)
        workspace->launch(app.url.toLocalFile());
}

QList<QuickCommand> installedAppCommands(const InstalledAppsIndexStore& index, AppLaunchHistoryStore& history,
                                         platform::Workspace* workspace, const QString& text)
{
    QList<QuickCommand> rows;
    const QPointer<platform::Workspace> guardedWorkspace(workspace);
    for (const InstalledApp& app : index.search(text, 16)) {
        QuickCommand row;
        row.id = QStringLiteral("openapp-") + app.id;
        row.title = QStringLiteral("Open ") + app.name;
        row.keywords = {QStringLiteral("open"), QStringLiteral("launch"), QStringLiteral("app"), app.name.toLower(),
                        app.bundleIdentifier.value_or(QString())};
        row.icon = QStringLiteral("app");
        row.iconImage = installedAppIcon(app);
        row.action = [app, history = &history, guardedWorkspace] {
            launchInstalledApp(app, *history, guardedWorkspace.data());
        };
        rows.append(row);
    }
    return rows;
}

} // namespace tessarine::palette
