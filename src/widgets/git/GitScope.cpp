/*
 * Opens the stored grant that covers a repository, holds it while work runs, and searches the
 * watched folders for repositories. GitScope::open tries the grants in order and hands the one it
 * keeps to a GitScope, whose destructor stops the access. listRepos does its own pairing, opening
 * one folder at a time around discoverRepos. Whichever way is taken, each successful openBookmark
 * must be matched by one stopAccessing with the same path.
 */
#include "widgets/git/GitScope.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/log/LogCategories.h"
#include "widgets/git/GitOutput.h"
#include "widgets/git/GitRepoFiles.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tessarine::widgets::git {

using platform::Bookmarks;
using platform::lcGit;

namespace {

// The resolved, opened location of a bookmark; none when it does not resolve or access is refused.
// A stale bookmark that still resolves is used.
std::optional<QString> openBookmark(const QByteArray& bookmark)
{
    // A path is returned only after startAccessing succeeded on it, so a caller that gets none has
    // nothing to stop.
    const auto resolved = Bookmarks::resolve(bookmark);
    if (!resolved || !Bookmarks::startAccessing(resolved->path))
        return std::nullopt;
    return resolved->path;
}

// Sub-folders of a folder that are folders in their own right (not links to one), hidden names
// skipped, in name order.
QStringList visibleSubfolders(const QString& folder)
{
    QStringList folders;
    const QDir dir(folder);
    // Name order makes the discovery order repeatable, which matters later: listRepos keeps that
    // order for equal names. A folder that cannot be read gives an empty list.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(u'.') || entry.isSymLink() || !entry.isDir())
            continue;
        folders.append(QDir(folder).filePath(entry.fileName()));
    }
    return folders;
}

} // namespace

GitScope::GitScope(QString repoPath, std::optional<QString> granted)
    : m_repoPath(std::move(repoPath)), m_granted(std::move(granted))
{
}

// The exchange is what hands over the grant. A moved-from optional still holds a value, so with a
// plain move the old object's destructor would stop the access a second time.
GitScope::GitScope(GitScope&& other) noexcept
    : m_repoPath(std::move(other.m_repoPath)), m_granted(std::exchange(other.m_granted, std::nullopt))
{
}

GitScope::~GitScope()
{
    if (m_granted)
        Bookmarks::stopAccessing(*m_granted);
}

GitScope GitScope::open(const QString& repoPath, const std::optional<QByteArray>& repoBookmark,
                        const QByteArrayList& folderBookmarks, ScopeLogging logging)
{
    const bool logs = logging == ScopeLogging::logged;
    // Both sides of the later comparisons are standardised, so two spellings of one path still
    // match.
    const QString target = standardizedPath(repoPath);

    if (repoBookmark) {
        const std::optional<QString> opened = openBookmark(*repoBookmark);
        if (opened && standardizedPath(*opened) == target) {
            if (logs)
                qCDebug(lcGit, "withSecurityScopedAccess: using repo bookmark %s", qUtf8Printable(*opened));
            return GitScope(repoPath, opened);
        }
        // The bookmark opened but leads to another repository. No GitScope will own this access,
        // so it is stopped here before the folders are tried.
        if (opened)
            Bookmarks::stopAccessing(*opened);
        if (logs)
            qCWarning(lcGit, "withSecurityScopedAccess: repo bookmark resolve/access failed (stale?)");
    } else if (logs) {
        qCDebug(lcGit, "withSecurityScopedAccess: no repo bookmark");
    }

    // The first match in list order wins, not the closest one: with /src listed before /src/app,
    // the repository /src/app/lib runs under the grant of /src.
    for (const QByteArray& bookmark : folderBookmarks) {
        const std::optional<QString> opened = openBookmark(bookmark);
        if (!opened) {
            if (logs)
                qCWarning(lcGit, "withSecurityScopedAccess: folder bookmark resolve/access failed");
            continue;
        }
        const QString folder = standardizedPath(*opened);
        // The added slash keeps the match to whole path components: folder /work/app covers
        // /work/app and /work/app/lib but not /work/app2. The root is used as it is, since "//"
        // would be the start of no standardised path.
        if (target == folder || target.startsWith(folder == u'/' ? folder : folder + u'/')) {
            if (logs)
                qCDebug(lcGit, "withSecurityScopedAccess: using folder bookmark %s for repo %s", qUtf8Printable(folder),
                        qUtf8Printable(target));
            return GitScope(repoPath, opened);
        }
        Bookmarks::stopAccessing(*opened);
    }
    if (logs)
        qCWarning(lcGit, "withSecurityScopedAccess: no bookmark match, running without scope");
    // Having no grant is not an error: the work still runs, and the destructor has nothing to
    // stop.
    return GitScope(repoPath, std::nullopt);
}

void withSecurityScopedAccess(const QString& repoPath, const std::optional<QByteArray>& repoBookmark,
                              const QByteArrayList& folderBookmarks, ScopeLogging logging,
                              const std::function<void(const QString&)>& work)
{
    // The grant lasts until this function returns, or until `work` throws. Anything `work` leaves
    // running afterwards no longer has it.
    const GitScope scope = GitScope::open(repoPath, repoBookmark, folderBookmarks, logging);
    if (work)
        work(scope.repoPath());
}

bool isRepository(const QString& folder)
{
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".git")));
}

void discoverRepos(const QString& folder, QList<RepoEntry>& repos, QSet<QString>& seen, const QString& selectedPath,
                   const std::function<void(const QString&)>& onSelectedFound)
{
    auto add = [&](const QString& path, const QString& name) {
        // A submodule belongs to its superproject, which is listed (or not) on its own.
        if (seen.contains(path) || isSubmoduleCheckout(path))
            return;
        // Paths are remembered as they were found, across all the folders that share `seen`. When
        // one watched folder lies inside another, the repository keeps the name it got from the
        // first.
        seen.insert(path);
        repos.append(RepoEntry{path, name});
        if (!selectedPath.isEmpty() && standardizedPath(path) == selectedPath && onSelectedFound)
            onSelectedFound(path);
    };

    if (isRepository(folder))
        add(folder, lastPathComponent(folder));
    if (!QFileInfo(folder).isDir())
        return;
    // Going down does not stop at a repository. With repositories at /w/a, /w/a/b and /w/a/b/c,
    // searching /w lists "a" and "a/b"; the third lies too deep.
    for (const QString& child : visibleSubfolders(folder)) {
        const QString childName = lastPathComponent(child);
        if (isRepository(child))
            add(child, childName);
        for (const QString& grandchild : visibleSubfolders(child)) {
            if (isRepository(grandchild))
                add(grandchild, childName + u'/' + lastPathComponent(grandchild));
        }
    }
}

QList<RepoEntry> listRepos(const QByteArrayList& folderBookmarks, const QString& selectedPath,
                           const std::function<void(const QString&)>& onSelectedFound)
{
    QList<RepoEntry> repos;
    QSet<QString> seen;
    // discoverRepos compares against this text directly, so it is standardised once here.
    const QString selected = standardizedPath(selectedPath);
    for (const QByteArray& bookmark : folderBookmarks) {
        const std::optional<QString> folder = openBookmark(bookmark);
        if (!folder)
            continue;
        // The grant is open only for this search, and `onSelectedFound` is called while it still
        // is. The entries returned carry no access of their own.
        discoverRepos(*folder, repos, seen, selected, onSelectedFound);
        Bookmarks::stopAccessing(*folder);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorting waits until every folder has been searched, so repositories of different folders mix
    // in one list.
    std::stable_sort(repos.begin(), repos.end(), [&collator](const RepoEntry& a, const RepoEntry& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return repos;
}

} // namespace tessarine::widgets::git
