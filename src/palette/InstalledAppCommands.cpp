#include "palette/InstalledAppCommands.h"

#include "palette/AppLaunchHistoryStore.h"

#include "platform/files/BoundedFile.h"

#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QHash>
#include <QPointer>

namespace tessarine::palette {

QIcon installedAppIcon(const InstalledApp& app)
{
    // By the entry's icon name, once per name: the entry's file is not read again at every key
    // press, and the theme is searched only when a row first paints the icon. GUI thread only.
    static QHash<QString, QIcon> byName;
    const auto known = byName.constFind(app.iconName);
    if (known != byName.cend())
        return *known;
    static const QIcon fallback = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    QIcon icon = fallback;
    if (QDir::isAbsolutePath(app.iconName)) {
        // A picture named by path is decoded when painted: only a regular file of a sane size.
        if (platform::checkRegularFile(app.iconName, 8 * 1024 * 1024))
            icon = QIcon(app.iconName);
    }
    else if (!app.iconName.isEmpty())
        icon = QIcon::fromTheme(app.iconName, fallback);
    byName.insert(app.iconName, icon);
    return icon;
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
