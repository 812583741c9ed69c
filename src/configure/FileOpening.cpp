#include "configure/FileOpening.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/files/NativePath.h"
#include "platform/workspace/DesktopOpener.h"

#include <QDir>
#include <QStandardPaths>

namespace tessarine::configure {

namespace {

QString standardPath(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

// Opens the URL while access to the given path is held; false when access was refused.
bool openWhileAccessing(const QString& accessPath, const QUrl& url, const FileOpeningServices& services)
{
    if (!services.startAccess(accessPath))
        return false;
    services.openWithDesktop(url);
    services.stopAccess(accessPath);
    return true;
}
} // namespace

FileOpeningServices& FileOpeningServices::defaults()
{
    static FileOpeningServices services{
        [](const QUrl& url) { platform::openWithDesktopHandler(url); },
        [](const QString& path) { return platform::Bookmarks::startAccessing(path); },
        [](const QString& path) { platform::Bookmarks::stopAccessing(path); },
        // The opener's complaints (a file gone, no handler) go to the journal, not this program's log.
        [](const QString& program, const QStringList& arguments) { return platform::startQuietly(program, arguments); },
        // The quick-files widget registers its store's resolver here when it is built.
        [](QuickFileFolder) -> std::optional<QUrl> { return std::nullopt; },
    };
    return services;
}

void openURLWithSecurityScope(const QUrl& url, const FileOpeningServices& services)
{
    if (!url.isLocalFile()) {
        services.openWithDesktop(url);
        return;
    }
    const QString path = standardPath(url);
    if (openWhileAccessing(path, url, services))
        return;
    // An argument list, never a shell: the path cannot turn into a command. A name that is no valid
    // text goes as the URL, which keeps its bytes.
    if (!services.startDetached(QStringLiteral("xdg-open"),
                                {platform::hasTextPath(url) ? path : platform::pathOrUrlArgument(url)}))
        services.openWithDesktop(url);
}

std::optional<QUrl> containingQuickFilesFolder(const QUrl& fileUrl, const FileOpeningServices& services)
{
    const QString filePath = standardPath(fileUrl);
    for (QuickFileFolder folder : {QuickFileFolder::documents, QuickFileFolder::downloads, QuickFileFolder::desktop,
                                   QuickFileFolder::screenshots}) {
        // Screenshots live on the desktop, so that folder uses the desktop's bookmark.
        const QuickFileFolder bookmark = folder == QuickFileFolder::screenshots ? QuickFileFolder::desktop : folder;
        const std::optional<QUrl> folderUrl =
            services.bookmarkedFolder ? services.bookmarkedFolder(bookmark) : std::nullopt;
        if (!folderUrl)
            continue;
        const QString folderPath = standardPath(*folderUrl);
        if (filePath == folderPath || filePath.startsWith(folderPath + QLatin1Char('/')))
            return folderUrl;
    }
    return std::nullopt;
}

void openFileURLWithFolderAccess(const QUrl& url, const FileOpeningServices& services)
{
    if (!url.isLocalFile()) {
        services.openWithDesktop(url);
        return;
    }
    if (openWhileAccessing(standardPath(url), url, services))
        return;
    if (const auto folder = containingQuickFilesFolder(url, services)) {
        if (openWhileAccessing(standardPath(*folder), url, services))
            return;
    }
    openURLWithSecurityScope(url, services);
}

} // namespace tessarine::configure
