/*
 * Reads git's control files directly to locate a repository's folders, tell which operation is
 * unfinished and choose what to watch. gitDirectoriesOf() comes first: its gitDir feeds
 * readRepoProgress(), and both of its folders feed repoWatchPaths(). Nothing is cached, so each
 * call reflects the disk at that moment. A missing or unreadable file leads to an empty result or
 * a fallback, not an error.
 */
#include "widgets/git/GitRepoFiles.h"

#include "platform/files/BoundedFile.h"

#include <QDir>
#include <QFileInfo>

namespace tessarine::widgets::git {

namespace {

// ".git" files, "commondir" and "head-name" are one short line; anything longer is not git's.
constexpr qint64 kControlFileLimit = 4096;

// Nothing when the file can't be read, but an empty string when its first line is blank; callers
// treat the two cases differently.
std::optional<QString> firstLine(const QString& path)
{
    const auto bytes = platform::readRegularFile(path, kControlFileLimit);
    if (!bytes)
        return std::nullopt;
    QByteArray line = *bytes;
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    // Trimming also removes a carriage return before the line break. The bytes are decoded as a
    // file name because most callers use the line as a path.
    return QFile::decodeName(line.trimmed());
}

// Relative paths count from `base`, and ".." parts are folded: "../.." against
// "/w/app/.git/worktrees/fix" gives "/w/app/.git". The result is compared as text later, so it has
// to be in this clean form.
QString resolvedAgainst(const QString& base, const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(base).filePath(path));
}

// Files and folders both count: "rebase-merge" is a folder, "MERGE_HEAD" a file.
bool existsIn(const QString& folder, const char* name)
{
    return QFileInfo::exists(QDir(folder).filePath(QLatin1String(name)));
}

// During a rebase HEAD is detached, and "head-name" keeps the branch being rebased:
// "refs/heads/feature/x" gives "feature/x". Empty when the file can't be read or the rebase began
// on a detached HEAD.
QString branchOfHeadName(const QString& gitDir, const char* folder)
{
    const std::optional<QString> name =
        firstLine(QDir(gitDir).filePath(QLatin1String(folder) + QStringLiteral("/head-name")));
    if (!name || *name == QStringLiteral("detached HEAD"))
        return QString();
    const QString prefix = QStringLiteral("refs/heads/");
    return name->startsWith(prefix) ? name->mid(prefix.size()) : *name;
}

} // namespace

std::optional<GitDirectories> gitDirectoriesOf(const QString& repoPath)
{
    const QString dotGit = QDir(repoPath).filePath(QStringLiteral(".git"));
    const QFileInfo info(dotGit);
    GitDirectories directories;
    if (info.isDir()) {
        // An ordinary repository: ".git" is the git folder itself.
        directories.gitDir = QDir::cleanPath(dotGit);
    } else if (info.isFile()) {
        const std::optional<QString> line = firstLine(dotGit);
        const QString prefix = QStringLiteral("gitdir:");
        if (!line || !line->startsWith(prefix))
            return std::nullopt;
        // The path may be relative to the working tree: "gitdir: ../.git/modules/lib" in
        // "/w/app/lib" gives "/w/app/.git/modules/lib".
        directories.gitDir = resolvedAgainst(repoPath, line->mid(prefix.size()).trimmed());
    } else {
        return std::nullopt;
    }
    // Linked work trees have a "commondir" file naming the main git folder, usually by a relative
    // path. Without it, or when it is blank, the git folder holds the refs itself.
    const std::optional<QString> common = firstLine(QDir(directories.gitDir).filePath(QStringLiteral("commondir")));
    directories.commonDir =
        common && !common->isEmpty() ? resolvedAgainst(directories.gitDir, *common) : directories.gitDir;
    return directories;
}

// The first match wins, so the order matters. The rebase folders come first because a rebase
// stopped by a conflict can leave CHERRY_PICK_HEAD behind as well, and would otherwise be reported
// as a cherry-pick.
GitRepoProgress readRepoProgress(const QString& gitDir)
{
    GitRepoProgress progress;
    if (existsIn(gitDir, "rebase-merge")) {
        progress.state = GitRepoState::rebasing;
        progress.rebasedBranch = branchOfHeadName(gitDir, "rebase-merge");
    } else if (existsIn(gitDir, "rebase-apply")) {
        progress.state = GitRepoState::rebasing;
        progress.rebasedBranch = branchOfHeadName(gitDir, "rebase-apply");
    } else if (existsIn(gitDir, "MERGE_HEAD")) {
        progress.state = GitRepoState::merging;
    } else if (existsIn(gitDir, "CHERRY_PICK_HEAD")) {
        progress.state = GitRepoState::cherryPicking;
    } else if (existsIn(gitDir, "REVERT_HEAD")) {
        progress.state = GitRepoState::reverting;
    } else if (existsIn(gitDir, "BISECT_LOG")) {
        progress.state = GitRepoState::bisecting;
    }
    return progress;
}

bool isSubmoduleCheckout(const QString& folder)
{
    // An ordinary ".git" folder, or none at all, is ruled out here before any file is read.
    if (!QFileInfo(QDir(folder).filePath(QStringLiteral(".git"))).isFile())
        return false;
    const std::optional<GitDirectories> directories = gitDirectoriesOf(folder);
    // git keeps a submodule's repository in "<superproject git folder>/modules/<name>" (nested
    // submodules one "modules" further down); a linked work tree's lives in ".../worktrees/<name>".
    return directories && directories->gitDir.contains(QStringLiteral("/.git/modules/"));
}

QStringList repoWatchPaths(const QString& repoPath, const GitDirectories& directories)
{
    QStringList candidates{repoPath, directories.gitDir};
    if (directories.commonDir != directories.gitDir)
        candidates.append(directories.commonDir);
    // Taken from the common folder, because a linked work tree's own git folder doesn't hold the
    // shared branches.
    const QString refs = QDir(directories.commonDir).filePath(QStringLiteral("refs"));
    candidates.append(QDir(refs).filePath(QStringLiteral("heads")));
    const QString remotes = QDir(refs).filePath(QStringLiteral("remotes"));
    candidates.append(remotes);
    // Each remote's tracking branches move on fetch, pull and push.
    for (const QString& remote : QDir(remotes).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        candidates.append(QDir(remotes).filePath(remote));

    QStringList paths;
    // Drops folders that don't exist, such as "refs/remotes" in a repository without remotes, and
    // keeps the first of any path listed twice.
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir() && !paths.contains(candidate))
            paths.append(candidate);
    }
    return paths;
}

} // namespace tessarine::widgets::git
