/*
 * Turns the user's stored Git app setting into a usable path, a display name and a running
 * program. Both naming and launching branch on whether the path is a desktop entry or some other
 * file.
 */
#include "widgets/git/GitToolApp.h"

#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/DesktopOpener.h"
#include "platform/workspace/Workspace.h"

#include "strip/EntryCache.h"
#include <QFileInfo>

namespace tessarine::widgets::git {

std::optional<QString> gitToolAppPath(bool usesTool, const std::optional<QString>& storedPath)
{
    if (!usesTool || !storedPath)
        return std::nullopt;
    const QString trimmed = storedPath->trimmed();
    if (trimmed.isEmpty() || !QFileInfo::exists(trimmed))
        return std::nullopt;
    return trimmed;
}

QString gitToolAppDisplayName(const QString& path)
{
    if (platform::hasDesktopFileExtension(path)) {
        // While the cache has no entry to give, the file name stands in: "my.client.desktop"
        // yields "my.client", as only the last extension is dropped.
        if (const auto entry = strip::EntryCache::shared().entry(path).entry)
            return entry->displayName();
    }
    return QFileInfo(path).completeBaseName();
}

std::expected<void, QString> launchGitToolApp(const QString& path)
{
    if (platform::hasDesktopFileExtension(path)) {
        // The workspace logs why an entry could not be launched.
        if (!platform::Workspace::shared().launch(path))
            return std::unexpected(QStringLiteral("The application could not be started."));
        return {};
    }
    const QFileInfo info(path);
    // Directories usually carry the execute bit as well, so the permission check alone would let a
    // folder through.
    if (!info.isFile() || !info.isExecutable())
        return std::unexpected(QStringLiteral("The file is not an application."));
    if (!platform::startQuietly(info.absoluteFilePath(), {}))
        return std::unexpected(QStringLiteral("The application could not be started."));
    return {};
}

} // namespace tessarine::widgets::git
