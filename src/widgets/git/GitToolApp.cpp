#include "widgets/git/GitToolApp.h"

#include "platform/workspace/DesktopEntry.h"

#include <QFileInfo>
#include <QProcess>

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
    if (platform::DesktopEntry::isDesktopEntryPath(path)) {
        const auto entry = platform::DesktopEntry::read(path);
        if (entry && !entry->name.isEmpty())
            return entry->name;
    }
    return QFileInfo(path).completeBaseName();
}

std::expected<void, QString> launchGitToolApp(const QString& path)
{
    if (platform::DesktopEntry::isDesktopEntryPath(path)) {
        const auto entry = platform::DesktopEntry::read(path);
        if (!entry)
            return std::unexpected(QStringLiteral("The desktop entry could not be read."));
        return platform::launchDesktopEntry(*entry);
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return std::unexpected(QStringLiteral("The file is not an application."));
    if (!QProcess::startDetached(info.absoluteFilePath(), {}))
        return std::unexpected(QStringLiteral("The application could not be started."));
    return {};
}

} // namespace tessarine::widgets::git
