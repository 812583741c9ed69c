#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

// Opening files and folders the user picked, and the order of mood tallies. Called from the drives
// and quick-files widgets, the command palette and the mood dashboard.
namespace tessarine::configure {

// The quick-files folders in the order they are tried.
enum class QuickFileFolder { documents, downloads, desktop, screenshots };

// What the helpers reach out to; the defaults are the desktop's.
struct FileOpeningServices {
    // Hands a URL to the desktop (QDesktopServices).
    std::function<void(const QUrl&)> openWithDesktop;
    // Begins and ends a grant to a path (the bookmark layer); true when access started.
    std::function<bool(const QString& path)> startAccess;
    std::function<void(const QString& path)> stopAccess;
    // Starts a program with arguments, not waiting for it; false when it could not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // The folder a quick-files bookmark resolves to, or none (the quick-files store).
    std::function<std::optional<QUrl>(QuickFileFolder folder)> bookmarkedFolder;

    static FileOpeningServices& defaults();
};

// Web addresses go to the desktop at once. A file opens under its own grant, else through "xdg-open"
// with the path as its one argument, else through the desktop.
void openURLWithSecurityScope(const QUrl& url, const FileOpeningServices& services = FileOpeningServices::defaults());
// As above, but a file inside a bookmarked quick-files folder opens under that folder's grant first.
void openFileURLWithFolderAccess(const QUrl& url,
                                 const FileOpeningServices& services = FileOpeningServices::defaults());
// The bookmarked quick-files folder that holds the file (equal paths, or the folder's path and "/").
std::optional<QUrl> containingQuickFilesFolder(const QUrl& fileUrl, const FileOpeningServices& services);

template <typename Mood>
void sortMoodCountsDescending(QList<std::pair<Mood, qint64>>& tallies)
{
    std::stable_sort(tallies.begin(), tallies.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

} // namespace tessarine::configure
