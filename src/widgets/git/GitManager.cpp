#include "widgets/git/GitManager.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitAskpass.h"
#include "widgets/git/GitRepoFiles.h"
#include "widgets/git/GitToolApp.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/git/GitSettings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>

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
    if (const std::optional<GitDirectories> directories = gitDirectoriesOf(directory))
        snapshot.progress = readRepoProgress(directories->gitDir);
    return snapshot;
}

GitManager::GitManager(settings::WidgetSettingsStore& store, Options options, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_options(completed(std::move(options)))
{
    m_operationClearTimer = new QTimer(this);
    m_operationClearTimer->setSingleShot(true);
    m_operationClearTimer->setInterval(kSucceededShowMs);
    connect(m_operationClearTimer, &QTimer::timeout, this, [this] {
        if (m_operation.phase == GitOperationStatus::Phase::succeeded)
            setOperationStatus({});
    });

    if (m_options.startPolling) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setSingleShot(true);
        m_refreshTimer->setInterval(int(m_options.safetyPollInterval.count()));
        connect(m_refreshTimer, &QTimer::timeout, this, &GitManager::refresh);
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        connect(m_settleTimer, &QTimer::timeout, this, &GitManager::refresh);
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &GitManager::onRepositoryChanged);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &GitManager::onRepositoryChanged);
        QTimer::singleShot(0, this, &GitManager::refresh);
    }
    // The manager follows the selection itself, so no view has to be on the strip for it.
    gitSettings::selectedRepoPath.onChange(m_store, this, [this] { refresh(); });
    gitSettings::watchedFolderBookmarks.onChange(m_store, this, [this] {
        reloadRepos();
        refresh();
    });
}

GitManager::~GitManager()
{
    m_pool.waitForDone();
}

GitManager& GitManager::shared()
{
    // Kept for the life of the process, like the store it follows and the poll it runs.
    return forStore(settings::WidgetSettingsStore::shared());
}

GitManager& GitManager::forStore(settings::WidgetSettingsStore& store)
{
    // A manager goes with its store, which leaves a null pointer here for a store made later at the
    // same address.
    static QHash<const settings::WidgetSettingsStore*, QPointer<GitManager>> managers;
    QPointer<GitManager>& manager = managers[&store];
    if (!manager) {
        Options options;
        options.messages = &strip::TessarineNotificationManager::shared();
        manager = new GitManager(store, options, &store);
    }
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
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_store);
    const qsizetype watchedCount = gitSettings::watchedFolderBookmarks.get(m_store).size();

    if (selected && !selected->isEmpty()) {
        const QString path = standardizedPath(*selected);
        const bool exists = QFileInfo::exists(path);
        if (exists && QFileInfo::exists(QDir(path).filePath(QStringLiteral(".git")))) {
            setErrorMessage(std::nullopt);
            setPresence(GitRepoPresence::present);
            if (m_newestRunInFlight && m_newestRunPath == path) {
                // git is still reading this repository: one more run follows, never one beside it.
                m_refreshPending = true;
                return;
            }
            startStatusRun(path);
            return;
        }
        resetStatus();
        watch({});
        m_refreshPending = false;
        // A folder that comes back is seen by the next safety poll, which costs two look-ups here.
        setPresence(exists ? GitRepoPresence::notARepository : GitRepoPresence::missing);
        setErrorMessage(exists ? QStringLiteral("Not a git repository") : QStringLiteral("Repository not found"));
        scheduleSafetyPoll();
        return;
    }
    resetStatus();
    watch({});
    m_refreshPending = false;
    if (m_refreshTimer)
        m_refreshTimer->stop();
    setPresence(GitRepoPresence::unselected);
    setErrorMessage(watchedCount > 0 ? QStringLiteral("Select a project") : QStringLiteral("Add watched folders in Settings"));
}

void GitManager::startStatusRun(const QString& path)
{
    const std::optional<QByteArray> repoBookmark = gitSettings::selectedRepoBookmark.get(m_store);
    const QByteArrayList folderBookmarks = gitSettings::watchedFolderBookmarks.get(m_store);
    const std::optional<QString> git = gitPath();
    const auto timeout = m_options.queryTimeout;
    const quint64 run = ++m_statusRunsStarted;
    ++m_statusRunsInFlight;
    m_newestRunPath = path;
    m_newestRunInFlight = true;
    m_refreshPending = false;
    const bool watches = m_watcher != nullptr;
    m_pool.start([this, path, repoBookmark, folderBookmarks, git, timeout, run, watches] {
        QElapsedTimer clock;
        clock.start();
        StatusReading reading;
        if (git) {
            withSecurityScopedAccess(path, repoBookmark, folderBookmarks, ScopeLogging::silent,
                                     [&](const QString& scoped) {
                                         const QString directory = scoped == path ? scoped : path;
                                         reading.snapshot = readStatusSnapshot(*git, directory, timeout);
                                     });
        }
        if (watches) {
            if (const std::optional<GitDirectories> directories = gitDirectoriesOf(path))
                reading.watchPaths = repoWatchPaths(path, *directories);
        }
        reading.elapsedMs = clock.elapsed();
        postToMain([this, path, reading, run] { applyStatus(path, reading, run); });
    });
}

void GitManager::applyStatus(const QString& capturedPath, const StatusReading& reading, quint64 run)
{
    --m_statusRunsInFlight;
    if (run == m_statusRunsStarted)
        m_newestRunInFlight = false;
    if (capturedPath == m_newestRunPath)
        m_lastRunMs = reading.elapsedMs;
    if (standardizedPath(gitSettings::selectedRepoPath.get(m_store).value_or(QString())) != capturedPath || run < m_statusRunApplied) {
        emit statusRunFinished(false);
        if (!m_newestRunInFlight && m_refreshPending)
            refresh();
        return;
    }
    m_statusRunApplied = run;
    if (reading.snapshot) {
        setBranch(reading.snapshot->branch);
        setAhead(reading.snapshot->ahead);
        setBehind(reading.snapshot->behind);
        setChangedCount(reading.snapshot->changedCount);
        setProgress(reading.snapshot->progress);
    } else {
        resetStatus();
    }
    if (m_watcher)
        watch(reading.watchPaths);
    emit statusRunFinished(true);
    if (!m_newestRunInFlight && m_refreshPending) {
        refresh();
        return;
    }
    scheduleSafetyPoll();
}

void GitManager::scheduleSafetyPoll()
{
    if (!m_refreshTimer)
        return;
    // A repository whose status takes seconds is read less often, so the poll never costs more
    // than a small share of a core however large the repository.
    const qint64 base = m_options.safetyPollInterval.count();
    const qint64 longest = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestPollInterval).count();
    const qint64 interval = std::clamp<qint64>(m_lastRunMs * kSlowRepoBackoff, base, std::max(base, longest));
    m_refreshTimer->start(int(interval));
}

void GitManager::onRepositoryChanged()
{
    if (!m_settleTimer)
        return;
    // git rewrites several files per command (a lock, then the file): one run reads the lot. A slow
    // repository waits longer, so a busy one is not read without pause.
    const qint64 settle = std::max<qint64>(m_options.watchSettleTime.count(), m_lastRunMs * 4);
    if (!m_settleTimer->isActive())
        m_settleTimer->start(int(std::min<qint64>(settle, 60000)));
}

void GitManager::watch(const QStringList& paths)
{
    if (!m_watcher)
        return;
    const QStringList current = m_watcher->directories() + m_watcher->files();
    if (QSet<QString>(current.begin(), current.end()) == QSet<QString>(paths.begin(), paths.end()))
        return;
    if (!current.isEmpty())
        m_watcher->removePaths(current);
    if (!paths.isEmpty())
        m_watcher->addPaths(paths);
}

QStringList GitManager::watchedPaths() const
{
    return m_watcher ? m_watcher->directories() + m_watcher->files() : QStringList();
}

void GitManager::resetStatus()
{
    setBranch(QString());
    setAhead(0);
    setBehind(0);
    setChangedCount(0);
    setProgress({});
}

void GitManager::setPresence(GitRepoPresence value)
{
    if (m_presence == value)
        return;
    m_presence = value;
    emit repoStateChanged();
}

void GitManager::setProgress(const GitRepoProgress& value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit repoStateChanged();
}

void GitManager::setOperationStatus(const GitOperationStatus& value)
{
    if (m_operation == value)
        return;
    m_operation = value;
    if (value.phase == GitOperationStatus::Phase::succeeded)
        m_operationClearTimer->start();
    else
        m_operationClearTimer->stop();
    emit operationStatusChanged();
}

void GitManager::dismissOperationStatus()
{
    if (m_operation.phase != GitOperationStatus::Phase::running)
        setOperationStatus({});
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
    const std::optional<QString> stored = gitSettings::selectedRepoPath.get(m_store);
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
    const QString selected = gitSettings::selectedRepoPath.get(m_store).value_or(QString());
    return git::listRepos(gitSettings::watchedFolderBookmarks.get(m_store), selected, [this](const QString& repoPath) {
        const auto bookmark = platform::Bookmarks::createFromPath(repoPath);
        if (!bookmark)
            return;
        gitSettings::selectedRepoBookmark.set(m_store, *bookmark);
        qCDebug(lcGit, "discoverRepos: created bookmark for selected repo %s", qUtf8Printable(repoPath));
    });
}

void GitManager::reloadRepos()
{
    if (m_reposListing) {
        m_reposListAgain = true;
        return;
    }
    m_reposListing = true;
    m_reposListAgain = false;
    const QByteArrayList folders = gitSettings::watchedFolderBookmarks.get(m_store);
    const QString selected = gitSettings::selectedRepoPath.get(m_store).value_or(QString());
    struct Listing {
        QList<RepoEntry> repos;
        QString selectedPath;
        std::optional<QByteArray> selectedBookmark;
    };
    m_pool.start([this, folders, selected] {
        Listing listing;
        listing.repos = git::listRepos(folders, selected, [&listing](const QString& repoPath) {
            listing.selectedPath = repoPath;
            if (const auto bookmark = platform::Bookmarks::createFromPath(repoPath))
                listing.selectedBookmark = *bookmark;
        });
        postToMain([this, listing, selected] {
            m_reposListing = false;
            // The bookmark is stored only while the repository it names is still the one selected.
            if (listing.selectedBookmark && gitSettings::selectedRepoPath.get(m_store).value_or(QString()) == selected) {
                gitSettings::selectedRepoBookmark.set(m_store, *listing.selectedBookmark);
                qCDebug(lcGit, "discoverRepos: created bookmark for selected repo %s", qUtf8Printable(listing.selectedPath));
            }
            if (m_repos != listing.repos) {
                m_repos = listing.repos;
                emit reposChanged();
            }
            if (m_reposListAgain)
                reloadRepos();
        });
    });
}

namespace {

QList<ChangedFile> readChangedFiles(const std::optional<QString>& git, const QString& repoPath,
                                    const std::optional<QByteArray>& repoBookmark, const QByteArrayList& folderBookmarks,
                                    std::chrono::milliseconds timeout)
{
    QList<ChangedFile> files;
    withSecurityScopedAccess(repoPath, repoBookmark, folderBookmarks, ScopeLogging::logged, [&](const QString& directory) {
        const auto output = runGitSync(git, {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
                                       directory, timeout);
        files = parseChangedFiles(output.value_or(QByteArray()));
    });
    return files;
}

QStringList readBranchNames(const std::optional<QString>& git, const QString& repoPath,
                            const std::optional<QByteArray>& repoBookmark, const QByteArrayList& folderBookmarks,
                            std::chrono::milliseconds timeout)
{
    QStringList names;
    withSecurityScopedAccess(repoPath, repoBookmark, folderBookmarks, ScopeLogging::logged, [&](const QString& directory) {
        const auto output = runGitSync(git, {QStringLiteral("branch"), QStringLiteral("--format=%(refname)")}, directory,
                                       timeout);
        names = parseBranchNames(output.value_or(QByteArray()));
    });
    return names;
}

} // namespace

QList<ChangedFile> GitManager::changedFiles(const QString& repoPath)
{
    return readChangedFiles(gitPath(), repoPath, gitSettings::selectedRepoBookmark.get(m_store), gitSettings::watchedFolderBookmarks.get(m_store),
                            m_options.queryTimeout);
}

QStringList GitManager::branchNames(const QString& repoPath)
{
    return readBranchNames(gitPath(), repoPath, gitSettings::selectedRepoBookmark.get(m_store), gitSettings::watchedFolderBookmarks.get(m_store),
                           m_options.queryTimeout);
}

template <typename Result, typename Read>
void GitManager::loadSelected(QObject* context, Read read, std::function<void(const Result&)> done)
{
    const std::optional<QString> repo = selectedRepoURL();
    QPointer<QObject> guard(context);
    if (!repo) {
        // Still handed over on a later turn, as a read would be.
        QTimer::singleShot(0, this, [guard, done] {
            if (guard && done)
                done(Result());
        });
        return;
    }
    const std::optional<QString> git = gitPath();
    const std::optional<QByteArray> repoBookmark = gitSettings::selectedRepoBookmark.get(m_store);
    const QByteArrayList folderBookmarks = gitSettings::watchedFolderBookmarks.get(m_store);
    const auto timeout = m_options.queryTimeout;
    m_pool.start([this, guard, done, read, git, repo = *repo, repoBookmark, folderBookmarks, timeout] {
        Result result = read(git, repo, repoBookmark, folderBookmarks, timeout);
        postToMain([guard, done, result] {
            if (guard && done)
                done(result);
        });
    });
}

void GitManager::loadChangedFiles(QObject* context, std::function<void(const QList<ChangedFile>&)> done)
{
    loadSelected<QList<ChangedFile>>(context, &readChangedFiles, std::move(done));
}

void GitManager::loadBranchNames(QObject* context, std::function<void(const QStringList&)> done)
{
    loadSelected<QStringList>(context, &readBranchNames, std::move(done));
}

// ---- The Git app and opening --------------------------------------------------------------------

std::optional<QString> GitManager::gitToolAppURL() const
{
    return gitToolAppPath(gitSettings::usesTool.get(m_store), gitSettings::toolAppPath.get(m_store));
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
    withSecurityScopedAccess(repoPath, gitSettings::selectedRepoBookmark.get(m_store), gitSettings::watchedFolderBookmarks.get(m_store),
                             ScopeLogging::logged,
                             [&](const QString&) { m_options.openUrl(QUrl::fromLocalFile(filePath)); });
}

} // namespace tessarine::widgets::git
