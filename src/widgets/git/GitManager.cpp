#include "widgets/git/GitManager.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitAskpass.h"
#include "widgets/git/GitToolApp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace tessarine::widgets::git {

using platform::lcGit;

namespace {

GitManager::Options completed(GitManager::Options options)
{
    if (!options.gitPath)
        options.gitPath = sharedGitPath;
    if (options.askpassProgramDir.isEmpty())
        options.askpassProgramDir = platform::AppPaths::executableDir();
    if (!options.askpassScriptFolder)
        options.askpassScriptFolder = askpassScriptFolder;
    if (!options.openUrl)
        options.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!options.launchApp)
        options.launchApp = launchGitToolApp;
    return options;
}

std::optional<QString> decodedOutput(const std::optional<QByteArray>& bytes)
{
    return bytes ? decodeUtf8(*bytes) : std::nullopt;
}

} // namespace

GitStatusSnapshot readStatusSnapshot(const QString& gitPath, const QString& directory, std::chrono::milliseconds timeout)
{
    GitStatusSnapshot snapshot;
    auto run = [&](const QStringList& arguments) { return runGitCapture(gitPath, arguments, directory, timeout); };
    snapshot.branch = parseCurrentBranch(decodedOutput(run({QStringLiteral("branch"), QStringLiteral("--show-current")})));
    snapshot.ahead = parseCount(decodedOutput(run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("@{u}..HEAD")})));
    snapshot.behind = parseCount(decodedOutput(run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD..@{u}")})));
    const std::optional<QByteArray> status = run({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")});
    snapshot.changedCount = status ? countStatusEntries(*status) : 0;
    return snapshot;
}

GitManager::GitManager(settings::WidgetSettingsStore& store, Options options, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_options(completed(std::move(options)))
{
    if (m_options.startPolling) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setInterval(kPollIntervalMs);
        connect(m_refreshTimer, &QTimer::timeout, this, &GitManager::refresh);
        m_refreshTimer->start();
        QTimer::singleShot(0, this, &GitManager::refresh);
    }
}

GitManager::~GitManager()
{
    m_pool.waitForDone();
}

GitManager& GitManager::shared()
{
    // Kept for the life of the process, like the poll it runs.
    static auto* manager = new GitManager(settings::WidgetSettingsStore::shared());
    return *manager;
}

std::optional<QString> GitManager::gitPath()
{
    if (!m_gitPath)
        m_gitPath = m_options.gitPath();
    return *m_gitPath;
}

void GitManager::postToMain(std::function<void()> work)
{
    // The application object outlives the manager; whether the manager is still there is asked on the
    // main thread.
    QPointer<GitManager> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, work = std::move(work)] {
            if (self)
                work();
        },
        Qt::QueuedConnection);
}

// ---- Status -------------------------------------------------------------------------------------

void GitManager::refresh()
{
    const std::optional<QString> selected = m_store.gitSelectedRepoPath();
    const qsizetype watchedCount = m_store.gitWatchedFolderPaths().size();
    const std::optional<QByteArray> repoBookmark = m_store.gitSelectedRepoBookmark();
    const QByteArrayList folderBookmarks = m_store.gitWatchedFolderBookmarks();

    if (selected && !selected->isEmpty()) {
        const QString path = standardizedPath(*selected);
        if (QFileInfo::exists(path) && QFileInfo::exists(QDir(path).filePath(QStringLiteral(".git")))) {
            setErrorMessage(std::nullopt);
            const std::optional<QString> git = gitPath();
            const auto timeout = m_options.queryTimeout;
            const quint64 run = ++m_statusRunsStarted;
            ++m_statusRunsInFlight;
            m_pool.start([this, path, repoBookmark, folderBookmarks, git, timeout, run] {
                std::optional<GitStatusSnapshot> snapshot;
                if (git) {
                    withSecurityScopedAccess(path, repoBookmark, folderBookmarks, ScopeLogging::silent,
                                             [&](const QString& scoped) {
                                                 const QString directory = scoped == path ? scoped : path;
                                                 snapshot = readStatusSnapshot(*git, directory, timeout);
                                             });
                }
                postToMain([this, path, snapshot, run] { applyStatus(path, snapshot, run); });
            });
            return;
        }
    }
    resetStatus();
    setErrorMessage(watchedCount > 0 ? QStringLiteral("Select a project") : QStringLiteral("Add watched folders in Settings"));
}

void GitManager::applyStatus(const QString& capturedPath, const std::optional<GitStatusSnapshot>& snapshot, quint64 run)
{
    --m_statusRunsInFlight;
    if (standardizedPath(m_store.gitSelectedRepoPath().value_or(QString())) != capturedPath || run < m_statusRunApplied) {
        emit statusRunFinished(false);
        return;
    }
    m_statusRunApplied = run;
    if (snapshot) {
        setBranch(snapshot->branch);
        setAhead(snapshot->ahead);
        setBehind(snapshot->behind);
        setChangedCount(snapshot->changedCount);
    } else {
        resetStatus();
    }
    emit statusRunFinished(true);
}

void GitManager::resetStatus()
{
    setBranch(QString());
    setAhead(0);
    setBehind(0);
    setChangedCount(0);
}

void GitManager::setBranch(const QString& value)
{
    if (m_branch == value)
        return;
    m_branch = value;
    emit branchChanged();
}

void GitManager::setAhead(qint64 value)
{
    if (m_ahead == value)
        return;
    m_ahead = value;
    emit aheadChanged();
}

void GitManager::setBehind(qint64 value)
{
    if (m_behind == value)
        return;
    m_behind = value;
    emit behindChanged();
}

void GitManager::setChangedCount(qint64 value)
{
    if (m_changedCount == value)
        return;
    m_changedCount = value;
    emit changedCountChanged();
}

void GitManager::setErrorMessage(const std::optional<QString>& value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    emit errorMessageChanged();
}

std::optional<QString> GitManager::selectedRepoURL() const
{
    const std::optional<QString> stored = m_store.gitSelectedRepoPath();
    if (!stored || stored->isEmpty())
        return std::nullopt;
    // Tested as stored: a "~/..." path refreshes but offers no folder to operations.
    if (!QFileInfo::exists(*stored) || !QFileInfo::exists(*stored + QStringLiteral("/.git")))
        return std::nullopt;
    QString path = stored->startsWith(u'/') ? *stored : QDir::home().filePath(*stored);
    path = QDir::cleanPath(path);
    const QFileInfo info(path);
    if (info.suffix() == QStringLiteral("git") || info.fileName() == QStringLiteral(".git"))
        path = info.path();
    return path;
}

// ---- Listings -----------------------------------------------------------------------------------

QList<RepoEntry> GitManager::listRepos()
{
    const QString selected = m_store.gitSelectedRepoPath().value_or(QString());
    return git::listRepos(m_store.gitWatchedFolderBookmarks(), selected, [this](const QString& repoPath) {
        const auto bookmark = platform::Bookmarks::createFromPath(repoPath);
        if (!bookmark)
            return;
        m_store.setGitSelectedRepoBookmark(*bookmark);
        qCDebug(lcGit, "discoverRepos: created bookmark for selected repo %s", qUtf8Printable(repoPath));
    });
}

QList<ChangedFile> GitManager::changedFiles(const QString& repoPath)
{
    QList<ChangedFile> files;
    const std::optional<QString> git = gitPath();
    withSecurityScopedAccess(repoPath, m_store.gitSelectedRepoBookmark(), m_store.gitWatchedFolderBookmarks(),
                             ScopeLogging::logged, [&](const QString& directory) {
                                 const auto output = runGitSync(
                                     git, {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
                                     directory, m_options.queryTimeout);
                                 files = parseChangedFiles(output.value_or(QByteArray()));
                             });
    return files;
}

QStringList GitManager::branchNames(const QString& repoPath)
{
    QStringList names;
    const std::optional<QString> git = gitPath();
    withSecurityScopedAccess(repoPath, m_store.gitSelectedRepoBookmark(), m_store.gitWatchedFolderBookmarks(),
                             ScopeLogging::logged, [&](const QString& directory) {
                                 const auto output = runGitSync(
                                     git, {QStringLiteral("branch"), QStringLiteral("--format=%(refname)")}, directory,
                                     m_options.queryTimeout);
                                 names = parseBranchNames(output.value_or(QByteArray()));
                             });
    return names;
}

// ---- The Git app and opening --------------------------------------------------------------------

std::optional<QString> GitManager::gitToolAppURL() const
{
    return gitToolAppPath(m_store.gitUsesTool(), m_store.gitToolAppPath());
}

void GitManager::openRepo()
{
    if (const std::optional<QString> app = gitToolAppURL()) {
        const auto launched = m_options.launchApp(*app);
        if (!launched)
            qCWarning(lcGit, "openGitToolAppIfConfigured: failed to open %s: %s", qUtf8Printable(*app),
                      qUtf8Printable(launched.error()));
        return;
    }
    if (const std::optional<QString> repo = selectedRepoURL())
        m_options.openUrl(QUrl::fromLocalFile(*repo));
}

void GitManager::openInWorkspace(const QString& repoPath, const QString& filePath)
{
    withSecurityScopedAccess(repoPath, m_store.gitSelectedRepoBookmark(), m_store.gitWatchedFolderBookmarks(),
                             ScopeLogging::logged,
                             [&](const QString&) { m_options.openUrl(QUrl::fromLocalFile(filePath)); });
}

} // namespace tessarine::widgets::git
