#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Which stored grant a piece of git work runs under, and where the repositories are. A grant is a
// bookmark of the selected repository or of a watched folder (platform::Bookmarks); opening one only
// pairs a start with a stop here, but the rules stay those of a sandboxed program: the repository's
// own bookmark first, then the first watched folder that contains the repository, else none.
namespace tessarine::widgets::git {

// A repository the pickers offer: its folder as the listing found it, and the name shown.
struct RepoEntry {
    QString path;
    QString name;

    friend bool operator==(const RepoEntry&, const RepoEntry&) = default;
};

enum class ScopeLogging { silent, logged };

// An open grant for one repository, closed when the object goes. The work always runs in the
// repository's own folder, never in a watched folder's.
class GitScope {
public:
    // `repoPath` is the repository asked for. Its own bookmark is used only when it resolves to that
    // very repository; a bookmark left from another selection is passed over.
    static GitScope open(const QString& repoPath, const std::optional<QByteArray>& repoBookmark,
                         const QByteArrayList& folderBookmarks, ScopeLogging logging);

    GitScope(GitScope&& other) noexcept;
    GitScope& operator=(GitScope&&) = delete;
    GitScope(const GitScope&) = delete;
    ~GitScope();

    // The folder the work runs in: the repository itself.
    QString repoPath() const { return m_repoPath; }
    // The location whose access is held: the repository bookmark's, a watched folder's, or none.
    std::optional<QString> grantedPath() const { return m_granted; }

private:
    GitScope(QString repoPath, std::optional<QString> granted);

    QString m_repoPath;
    std::optional<QString> m_granted;
};

// Runs `work` exactly once inside the best grant for `repoPath` and closes the grant afterwards.
void withSecurityScopedAccess(const QString& repoPath, const std::optional<QByteArray>& repoBookmark,
                              const QByteArrayList& folderBookmarks, ScopeLogging logging,
                              const std::function<void(const QString& repoPath)>& work);

// Whether a folder holds a repository: an item named ".git" in it (a folder, or the file of a linked
// work tree or submodule).
bool isRepository(const QString& folder);

// Looks for repositories in `folder` (its grant already open) and up to two levels below it: the
// folder itself, each sub-folder, and each sub-folder's sub-folders. Hidden names are skipped, and
// links are never entered. A submodule's checkout is not a repository of its own here. A path already
// in `seen` is not listed again. When a repository found is
// `selectedPath` (already standardised; empty for none), `onSelectedFound` gets its path.
void discoverRepos(const QString& folder, QList<RepoEntry>& repos, QSet<QString>& seen, const QString& selectedPath,
                   const std::function<void(const QString& repoPath)>& onSelectedFound);

// The repositories under every watched folder that resolves and opens, each once, ordered by name
// without regard to case (equal names keep their discovery order).
QList<RepoEntry> listRepos(const QByteArrayList& folderBookmarks, const QString& selectedPath,
                           const std::function<void(const QString& repoPath)>& onSelectedFound);

} // namespace tessarine::widgets::git
