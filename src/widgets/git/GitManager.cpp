/*
 * Keeps the status of the selected git repository current and announces each change by signal. git
 * runs on a thread pool: the main thread copies the settings and numbers the run, a worker fills a
 * reading, and postToMain() brings it back to applyStatus(), which updates the shown values, the
 * watched folders and the next poll. Runs are started by refresh(), the safety poll or the settle
 * timer behind the file watcher, and their numbers decide which result still counts. Listings of
 * repositories, files and branches use the same pool and the same way back. Shutting down cancels
 * the git processes being tracked and waits for the pool, because its tasks use the manager.
 */
#include "widgets/git/GitManager.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/files/BoundedFile.h"
#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"
#include "platform/process/OutputText.h"
#include "platform/process/ProcessRunner.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/git/GitAskpass.h"
#include "widgets/git/GitRepoFiles.h"
#include "widgets/git/GitRepoWatcher.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitToolApp.h"
#include "platform/workspace/DesktopOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace tessarine::widgets::git {

using platform::lcGit;

namespace {

// Fills in whatever the caller left unset, so the function members can be called later without a
// null check. A value the caller did set is kept, which lets one part be replaced on its own.
GitManager::Options completed(GitManager::Options options)
{
    if (!options.gitPath)
        options.gitPath = sharedGitPath;
    if (options.askpassProgramDir.isEmpty())
        options.askpassProgramDir = platform::AppPaths::executableDir();
    if (!options.askpassScriptFolder)
        options.askpassScriptFolder = askpassScriptFolder;
    if (!options.openUrl)
        options.openUrl = [](const QUrl& url) { return platform::openWithDesktopHandler(url); };
    if (!options.launchApp)
        options.launchApp = launchGitToolApp;
    return options;
}

// Absence is passed through: the result is empty when the query had no output and also when
// decodeUtf8() yields nothing, so the parsers have one case to handle.
std::optional<QString> decodedOutput(const std::optional<QByteArray>& bytes)
{
    return bytes ? decodeUtf8(*bytes) : std::nullopt;
}

// One read-only query: its output when git exited with 0; `finished` false when git did not run to
// its end (not started, timed out, cancelled), with why in `failure`, which otherwise holds git's
// own error line.
struct Query {
    // Test the optional, not its length: git status on a clean tree succeeds with zero bytes, and
    // that is an answer, not a failure.
    std::optional<QByteArray> output;
    bool finished = false;
    QString failure;
};

// Turns a process result into one of three outcomes: output, git's own refusal (`finished` without
// output), or no answer at all. Callers rely on the difference: a refusal from rev-list is normal
// for a branch without an upstream, while a timeout ends the snapshot.
Query runQuery(const QString& gitPath, const QStringList& arguments, const QString& directory,
               std::chrono::milliseconds timeout, const std::shared_ptr<platform::ProcessCancel>& cancel,
               const std::optional<QByteArray>& input = std::nullopt)
{
    const platform::ProcessResult result = runGitQuery(gitPath, arguments, directory, timeout, cancel, input);
    Query query;
    // value(0) gives an empty string for an empty list, where indexing would go out of bounds.
    const QString verb = arguments.value(0);
    // The cause is looked for before the symptom: a cancelled process may also look crashed or
    // failed, so cancellation is tested first and the exit code last.
    if (result.cancelled) {
        query.failure = QStringLiteral("the read was cancelled");
    } else if (!result.started) {
        query.failure = QStringLiteral("git could not be started: ") + result.errorString;
    } else if (result.timedOut) {
        // The cast drops fractions, so a timeout of 1500 ms is reported as 1 s.
        query.failure = QStringLiteral("git %1 took longer than %2 s")
                            .arg(verb)
                            .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    } else if (result.crashed) {
        query.failure = QStringLiteral("git %1 stopped unexpectedly").arg(verb);
    } else if (result.exitCode == 0 && queryOutputCut(result)) {
        // A listing that was cut counts as unfinished although git exited with 0. Counting its
        // entries would give a number that looks complete and is too low.
        query.failure =
            QStringLiteral("git %1 listed more than %2 MB").arg(verb).arg(kQueryOutputLimit / (1024 * 1024));
    } else {
        query.finished = true;
        if (result.exitCode == 0)
            query.output = result.standardOutput;
        else
            query.failure = firstErrorLine(platform::outputText(result.standardError));
    }
    return query;
}

// Names in a git folder whose change changes what a status run reads; everything else there (lock
// files, logs, objects, the last commit message) is git's own business.
const QSet<QString> kGitStateNames{
    QStringLiteral("HEAD"),
    QStringLiteral("index"),
    QStringLiteral("MERGE_HEAD"),
    QStringLiteral("ORIG_HEAD"),
    QStringLiteral("CHERRY_PICK_HEAD"),
    QStringLiteral("REVERT_HEAD"),
    QStringLiteral("BISECT_LOG"),
    QStringLiteral("rebase-merge"),
    QStringLiteral("rebase-apply"),
    QStringLiteral("packed-refs"),
    QStringLiteral("config"),
    QStringLiteral("commondir"),
};

// How many changed names of the working tree are asked about one by one; more count as "anything".
constexpr qsizetype kMaxFilteredNames = 256;
// A repository that keeps changing is still read this long after its first change at the latest.
constexpr qint64 kLongestQuietWaitMs = 2000;
// Status runs that changes ask for are at least a second and this many times a run's own length
// apart, so an editor saving all the time costs at most one status a second and about a tenth of a
// core however large the repository.
constexpr qint64 kWatchRunSpacing = 9;
constexpr qint64 kShortestWatchRunSpacingMs = 1000;

// selectedRepoURL() for a stored path, as the disk has it (worker threads only), or as the text
// alone names it.
std::optional<QString> operationFolderFor(const QString& stored, bool checkDisk)
{
    // Turns the stored text into the folder operations run in, which also serves as the key of the
    // lanes, so one repository should come out in one spelling.
    if (stored.isEmpty())
        return std::nullopt;
    // Tested as stored: a "~/..." path refreshes but offers no folder to operations.
    if (checkDisk && (!QFileInfo::exists(stored) || !QFileInfo::exists(stored + QStringLiteral("/.git"))))
        return std::nullopt;
    // Without the disk check a "~" path is refused by its first character. The disk check reaches
    // the same answer, since QFileInfo does not expand "~".
    if (!checkDisk && stored.startsWith(u'~'))
        return std::nullopt;
    // A relative text counts from the home folder: "work/app" becomes "/home/me/work/app" when
    // that home is "/home/me".
    QString path = stored.startsWith(u'/') ? stored : QDir::home().filePath(stored);
    // Cleaning drops a trailing slash and resolves "..", so "/src/app/" and "/src/app" give the
    // same key. It also has to come before the name is examined below.
    path = QDir::cleanPath(path);
    const QFileInfo info(path);
    if (info.suffix() == QStringLiteral("git") || info.fileName() == QStringLiteral(".git"))
        path = info.path();
    return path;
}

// Whether git ignores every one of `names` (paths relative to the working tree's top folder).
bool allIgnored(const QString& gitPath, const QString& directory, const QStringList& names,
                std::chrono::milliseconds timeout, const std::shared_ptr<platform::ProcessCancel>& cancel)
{
    // With -z, check-ignore reads and writes names that end in a null byte, so names with spaces,
    // quotes or line breaks need no escaping. encodeName() gives the bytes the file system uses,
    // and the answer is compared in the same form.
    QByteArray input;
    for (const QString& name : names)
        input += QFile::encodeName(name) + '\0';
    const Query query =
        runQuery(gitPath, {QStringLiteral("check-ignore"), QStringLiteral("-z"), QStringLiteral("--stdin")}, directory,
                 timeout, cancel, input);
    // check-ignore exits with 1 when none of the names is ignored, so a missing output covers that
    // case as well as a real failure. Both answer false, which costs an extra status run instead
    // of losing a change.
    if (!query.output)
        return false;
    QSet<QByteArray> ignored;
    // The output ends in a null byte, so the split leaves an empty last piece that is not a name.
    for (const QByteArray& path : query.output->split('\0')) {
        if (!path.isEmpty())
            ignored.insert(path);
    }
    // One name git did not repeat is enough for a status. For "a.o" and "b.cpp" with only "a.o" in
    // the answer the result is false.
    return std::all_of(names.cbegin(), names.cend(),
                       [&ignored](const QString& name) { return ignored.contains(QFile::encodeName(name)); });
}

// How many folders of a working tree are watched: a share of the system's limit on watches, which
// other programs use too.
int watchedFolderLimit(std::optional<int> chosen)
{
    // A chosen number replaces the system's limit altogether; a negative one counts as 0, which
    // leaves just the top folder and the git paths.
    if (chosen)
        return std::max(0, *chosen);
    const auto limit = platform::readRegularFile(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"), 64);
    bool ok = false;
    const long long system = limit ? limit->trimmed().toLongLong(&ok) : 0;
    // When the limit cannot be read or is not a positive number, the manager's own maximum is
    // used.
    if (!ok || system <= 0)
        return GitManager::kMostWatchedFolders;
    // A quarter of the limit at most: 8192 allowed watches give 2048 folders, unless
    // kMostWatchedFolders is lower.
    return int(std::clamp<long long>(system / 4, 0, GitManager::kMostWatchedFolders));
}

// The folders of HEAD's tree under `directory`, the shallowest first, at most `limit` of them;
// `cut` says whether there were more. None (only the top folder is watched) without a commit.
QStringList treeFolders(const QString& gitPath, const QString& directory, int limit, std::chrono::milliseconds timeout,
                        const std::shared_ptr<platform::ProcessCancel>& cancel, bool* cut)
{
    *cut = false;
    // With -r and -d, ls-tree walks the whole tree of the last commit and prints just its folders.
    // Ignored or untracked folders, such as build output, are not in that tree and take no
    // watches.
    const Query query = runQuery(gitPath,
                                 {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("-d"),
                                  QStringLiteral("-z"), QStringLiteral("--name-only"), QStringLiteral("HEAD")},
                                 directory, timeout, cancel);
    if (!query.output)
        return {};
    QList<QByteArray> names = query.output->split('\0');
    // Removes the empty piece after the last null byte, which would otherwise become a path ending
    // in a slash and use up a place under the limit.
    names.removeAll(QByteArray());
    // Depth is the number of slashes: "src" has 0 and "src/ui/icons" has 2. The stable sort keeps
    // git's order within a depth, and the cut below then drops the deepest folders first.
    std::stable_sort(names.begin(), names.end(),
                     [](const QByteArray& a, const QByteArray& b) { return a.count('/') < b.count('/'); });
    if (names.size() > limit) {
        *cut = true;
        names.resize(limit);
    }
    QStringList folders;
    folders.reserve(names.size());
    for (const QByteArray& name : names)
        folders.append(directory + u'/' + QFile::decodeName(name));
    return folders;
}

} // namespace

// Runs its queries one after another and stops at the first that did not finish, leaving the
// reason in `failure`. The timeout applies to each query, so a slow repository can hold the worker
// for up to four times that long. Call it from a worker thread.
GitStatusSnapshot readStatusSnapshot(const QString& gitPath, const QString& directory,
                                     std::chrono::milliseconds timeout,
                                     const std::shared_ptr<platform::ProcessCancel>& cancel)
{
    GitStatusSnapshot snapshot;
    // The progress is read from the git folder, without a git process, and before the queries. It
    // is therefore filled in even when one of them fails, and applyStatus() shows it in that case
    // too.
    if (const std::optional<GitDirectories> directories = gitDirectoriesOf(directory))
        snapshot.progress = readRepoProgress(directories->gitDir);
    auto run = [&](const QStringList& arguments) { return runQuery(gitPath, arguments, directory, timeout, cancel); };
    const Query branch = run({QStringLiteral("branch"), QStringLiteral("--show-current")});
    if (!branch.finished) {
        snapshot.failure = branch.failure;
        return snapshot;
    }
    snapshot.branch = parseCurrentBranch(decodedOutput(branch.output));
    // A branch without an upstream makes rev-list fail: nothing ahead or behind, as far as is known.
    const Query ahead = run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("@{u}..HEAD")});
    // The range "HEAD..@{u}" counts what the upstream has and HEAD lacks. If the first count did
    // not finish, its result stands in for the second, so the single test below covers both and no
    // further git is started.
    const Query behind =
        ahead.finished ? run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD..@{u}")})
                       : ahead;
    if (!behind.finished) {
        snapshot.failure = behind.failure;
        return snapshot;
    }
    // A refused rev-list has no output, so parseCount() receives an empty value here.
    snapshot.ahead = parseCount(decodedOutput(ahead.output));
    snapshot.behind = parseCount(decodedOutput(behind.output));
    const Query status = run({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")});
    // Unlike the queries above, status has to succeed: an ordinary error exit is a failure too.
    // git may have printed nothing, hence the fallback text.
    if (!status.output) {
        snapshot.failure = status.failure.isEmpty() ? QStringLiteral("git status failed") : status.failure;
        return snapshot;
    }
    snapshot.changedCount = countStatusEntries(*status.output);
    return snapshot;
}

// With `startPolling` off, neither timers nor a watcher are created. Status is then read on a
// direct refresh() or a settings change, and the rest of the class tests those pointers before
// using them.
GitManager::GitManager(settings::WidgetSettingsStore& store, Options options, QObject* parent)
    : QObject(parent), m_store(store), m_options(completed(std::move(options)))
{
    if (m_options.startPolling) {
        m_refreshTimer = new QTimer(this);
        // Single shot on purpose: scheduleSafetyPoll() starts it again once a result is in, so
        // polls cannot pile up behind a slow run.
        m_refreshTimer->setSingleShot(true);
        m_refreshTimer->setInterval(int(m_options.safetyPollInterval.count()));
        connect(m_refreshTimer, &QTimer::timeout, this, &GitManager::refresh);
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        connect(m_settleTimer, &QTimer::timeout, this, [this] {
            // The selection is read when the timer fires, not when it was started, since it may
            // have changed while the files settled.
            const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_store);
            if (!selected || selected->isEmpty())
                return;
            const QString path = standardizedPath(*selected);
            // A run for this repository is still going, so the request is only noted.
            // applyStatus() picks the note up when that run ends.
            if (m_newestRunInFlight && m_newestRunPath == path) {
                m_watchRunWaiting = true;
                return;
            }
            startStatusRun(path, *selected, true);
        });
        m_watcher = new GitRepoWatcher(this);
        connect(m_watcher, &GitRepoWatcher::changed, this, &GitManager::onRepositoryChanged);
        connect(m_watcher, &GitRepoWatcher::coverageChanged, this, [this] {
            // A folder that could not be watched is polled from now on, not at the next slow poll.
            if (m_refreshTimer->isActive())
                scheduleSafetyPoll();
        });
        // The first refresh waits for the event loop, which gives the creator time to connect to
        // the signals.
        QTimer::singleShot(0, this, &GitManager::refresh);
    }
    // The manager follows the selection itself, so no view has to be on the strip for it.
    gitSettings::selectedRepoPath.onChange(m_store, this, [this] { refresh(); });
    // The watched folders determine the list of repositories and also the hint shown while nothing
    // is selected, so both are renewed.
    gitSettings::watchedFolderBookmarks.onChange(m_store, this, [this] {
        reloadRepos();
        refresh();
    });
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &GitManager::shutDown);
}

// shutDown() gives up waiting after five seconds, but a task still running uses this object. The
// second wait has no limit, so the pool is empty before any member goes. Results already posted
// are dropped by the pointer check in postToMain().
GitManager::~GitManager()
{
    shutDown();
    m_pool.waitForDone();
}

// Reached from aboutToQuit and again from the destructor; the second call returns at once.
void GitManager::shutDown()
{
    if (m_shutDown)
        return;
    // Set before anything is cancelled, so refresh() and the watcher's callbacks start nothing new
    // while the runs are being stopped.
    m_shutDown = true;
    for (QTimer* timer : {m_refreshTimer, m_settleTimer}) {
        if (timer)
            timer->stop();
    }
    for (const std::shared_ptr<platform::ProcessCancel>& cancel : m_cancels)
        cancel->cancel();
    // A git asked to stop is killed three seconds later; by then every run has ended.
    if (!m_cancels.empty())
        qCInfo(lcGit, "stopping %d git run(s)", int(m_cancels.size()));
    m_pool.waitForDone(5000);
}

// Every token handed out here is to be given back through releaseCancel() when the result arrives
// on the main thread. Until then the list is how shutDown() reaches the run.
std::shared_ptr<platform::ProcessCancel> GitManager::trackedCancel()
{
    auto cancel = platform::ProcessCancel::make();
    // Work begun after shutdown gets a token that is already cancelled, because the loop in
    // shutDown() has passed and would not see it.
    if (m_shutDown)
        cancel->cancel();
    m_cancels.push_back(cancel);
    return cancel;
}

// Compares pointers, so it takes the very token trackedCancel() returned.
void GitManager::releaseCancel(const std::shared_ptr<platform::ProcessCancel>& cancel)
{
    std::erase(m_cancels, cancel);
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
    // Looking up an unknown store inserts a null pointer, so a new store and one whose manager is
    // gone take the same path below.
    QPointer<GitManager>& manager = managers[&store];
    if (!manager) {
        Options options;
        options.messages = &strip::TessarineNotificationManager::shared();
        // The store becomes the parent and deletes the manager along with itself.
        manager = new GitManager(store, options, &store);
    }
    return *manager;
}

// The outer optional says whether git was looked for, the inner one whether it was found. A search
// without result is remembered as well and not repeated on each call.
std::optional<QString> GitManager::gitPath()
{
    if (!m_gitPath)
        m_gitPath = m_options.gitPath();
    return *m_gitPath;
}

// Carries a worker's result to the main thread. Calling it from a worker is valid because the
// destructor waits for the pool, so the manager exists while the task runs. The queued work may
// come later than that, and is skipped if the manager has gone.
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
    // Decides between three cases: a newly selected repository clears what is shown and starts a
    // run, the same one starts a run or queues one behind the current run, and no selection turns
    // everything off.
    if (m_shutDown)
        return;
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_store);
    const qsizetype watchedCount = gitSettings::watchedFolderBookmarks.get(m_store).size();

    if (selected && !selected->isEmpty()) {
        const QString path = standardizedPath(*selected);
        if (path != m_shownPath) {
            // What is shown belongs to the repository selected before: unknown until git has read
            // this one. Whether the folder is there is found out on the worker too.
            m_shownPath = path;
            resetStatus();
            setStatusKnown(false, std::nullopt);
            setErrorMessage(std::nullopt);
            setPresence(GitRepoPresence::present);
            watch({}, {});
            // The operations shown are this repository's now.
            emit operationStatusChanged();
        }
        if (m_newestRunInFlight && m_newestRunPath == path) {
            // git is still reading this repository: one more run follows, never one beside it.
            m_refreshPending = true;
            return;
        }
        // A run for a repository selected earlier may still be going. It is left to end by itself,
        // and applyStatus() drops its result because the path no longer matches.
        startStatusRun(path, *selected);
        return;
    }
    // The operation status is looked up from the stored selection, not from m_shownPath, so
    // listeners asking during this signal already get the new answer.
    if (!m_shownPath.isEmpty())
        emit operationStatusChanged();
    m_shownPath.clear();
    resetStatus();
    setStatusKnown(false, std::nullopt);
    watch({}, {});
    // Both notes are cleared so that a late result of the old repository does not start another
    // run.
    m_refreshPending = false;
    m_watchRunWaiting = false;
    if (m_refreshTimer)
        m_refreshTimer->stop();
    if (m_settleTimer)
        m_settleTimer->stop();
    setPresence(GitRepoPresence::unselected);
    setErrorMessage(watchedCount > 0 ? QStringLiteral("Select a project")
                                     : QStringLiteral("Add watched folders in Settings"));
}

// Starts one numbered run on the pool. `path` is the standardized form, used for comparing and
// reading; `stored` is the text as the settings hold it. `forChanges` marks a run that file
// changes asked for, the one kind that may end early when git ignores all of them.
void GitManager::startStatusRun(const QString& path, const QString& stored, bool forChanges)
{
    // Settings and options are read here, on the main thread, and the worker gets copies.
    const std::optional<QByteArray> repoBookmark = gitSettings::selectedRepoBookmark.get(m_store);
    const QByteArrayList folderBookmarks = gitSettings::watchedFolderBookmarks.get(m_store);
    const std::optional<QString> git = gitPath();
    const auto timeout = m_options.queryTimeout;
    // Numbers only grow, so a higher one means a later start. applyStatus() uses that to tell a
    // late result from the newest.
    const quint64 run = ++m_statusRunsStarted;
    ++m_statusRunsInFlight;
    m_newestRunPath = path;
    m_newestRunInFlight = true;
    // Whatever was waiting for a run is served by this one, which starts after those requests.
    m_refreshPending = false;
    m_watchRunWaiting = false;
    if (m_settleTimer)
        m_settleTimer->stop();
    // Names that changed are worth a status only when git does not ignore all of them; a run asked
    // for anything else reads the repository whatever changed.
    QStringList names;
    // An empty list means "do not filter". It stays empty for an ordinary refresh and when
    // something other than plain file names changed.
    if (forChanges && !m_changedOther)
        names = QStringList(m_changedNames.cbegin(), m_changedNames.cend());
    // Emptied at the start of the run, not at its end: a file saved while git is reading is
    // collected afresh and leads to a run of its own.
    m_changedNames.clear();
    m_changedOther = false;
    m_firstChange.invalidate();
    const bool watches = m_watcher != nullptr;
    // A save changes no folder of the tree; a commit, a checkout or a run asked for anything else may.
    const bool listFolders =
        watches && m_options.watchSubFolders && (!forChanges || m_listTreeFolders || m_treeFoldersPath != path);
    const std::optional<int> folderLimit = m_options.maxWatchedFolders;
    // Cleared before the worker starts, so a commit made while the folders are being listed asks
    // for another listing.
    if (listFolders)
        m_listTreeFolders = false;
    const std::shared_ptr<platform::ProcessCancel> cancel = trackedCancel();
    m_pool.start([this, path, stored, repoBookmark, folderBookmarks, git, timeout, run, watches, names, cancel,
                  listFolders, folderLimit] {
        QElapsedTimer clock;
        clock.start();
        StatusReading reading;
        // Checked on the worker, since a sleeping disk or a network folder could block the main
        // thread.
        reading.operationFolder = operationFolderFor(stored, true);
        // Three outcomes come from this chain. When the repository is there but no git program is
        // known, no branch applies and the snapshot stays empty, which applyStatus() reports as
        // git not found. The ".git" test accepts a file as well as a folder, as linked worktrees
        // and submodules have a file there.
        const bool exists = QFileInfo::exists(path);
        if (!exists) {
            reading.presence = GitRepoPresence::missing;
        } else if (!QFileInfo::exists(QDir(path).filePath(QStringLiteral(".git")))) {
            reading.presence = GitRepoPresence::notARepository;
        } else if (git) {
            // The callback writes to `reading` by reference, so the access has to be held and the
            // callback run before this call returns.
            withSecurityScopedAccess(path, repoBookmark, folderBookmarks, ScopeLogging::silent, [&](const QString&) {
                if (listFolders)
                    reading.treeFolders = treeFolders(*git, path, watchedFolderLimit(folderLimit), timeout, cancel,
                                                      &reading.treeFoldersCut);
                // Returning here leaves the snapshot empty with `skipped` set, which tells
                // applyStatus() to keep what is shown. The folders listed above are delivered all
                // the same.
                if (!names.isEmpty() && allIgnored(*git, path, names, timeout, cancel)) {
                    reading.skipped = true;
                    return;
                }
                reading.snapshot = readStatusSnapshot(*git, path, timeout, cancel);
            });
        }
        // Done for a skipped run too, because applyStatus() sets the watches after either kind and
        // an empty list would switch them off.
        if (watches && reading.presence == GitRepoPresence::present) {
            if (const std::optional<GitDirectories> directories = gitDirectoriesOf(path)) {
                reading.watchPaths = repoWatchPaths(path, *directories);
                reading.gitFolders = {directories->gitDir, directories->commonDir};
            }
        }
        // Covers the folder listing, the ignore check and the status together, so the delays
        // derived from it reflect what a whole run costs.
        reading.elapsedMs = clock.elapsed();
        postToMain([this, path, stored, reading, run, cancel] {
            releaseCancel(cancel);
            // The folder is kept with the text it was made from, so selectedRepoURL() can tell
            // whether it still belongs to the selection. It is stored even if the status itself is
            // dropped as outdated.
            m_operationFolder = std::make_pair(stored, reading.operationFolder);
            applyStatus(path, reading, run);
        });
    });
}

// Takes over the result of a run on the main thread. The bookkeeping comes first and applies to
// outdated results too; then the result is dropped or shown, and finally the next run or poll is
// arranged. A path that returned without doing so would leave the repository unread until
// something else asked.
void GitManager::applyStatus(const QString& capturedPath, const StatusReading& reading, quint64 run)
{
    --m_statusRunsInFlight;
    // An older run that ends late must not mark the newest as done, or a second run could start
    // beside it.
    if (run == m_statusRunsStarted)
        m_newestRunInFlight = false;
    // A skipped run is much shorter than a real status. Recording its length would make the next
    // runs come too close together.
    if (capturedPath == m_newestRunPath && !reading.skipped)
        m_lastRunMs = reading.elapsedMs;
    m_sinceWatchRun.start();
    // Two reasons to drop a result: another repository is selected, or a later run was already
    // applied. Switching from A to B and back starts runs 1, 2 and 3; if 3 ends before 1, run 1
    // has the right path but older data.
    if (standardizedPath(gitSettings::selectedRepoPath.get(m_store).value_or(QString())) != capturedPath
        || run < m_statusRunApplied) {
        emit statusRunFinished(false);
        // A refresh that was waiting for this run still has to happen, although the result was of
        // no use.
        if (!m_newestRunInFlight && m_refreshPending)
            refresh();
        return;
    }
    m_statusRunApplied = run;
    switch (reading.presence) {
    case GitRepoPresence::missing:
    case GitRepoPresence::notARepository: {
        const bool exists = reading.presence == GitRepoPresence::notARepository;
        resetStatus();
        setStatusKnown(false, std::nullopt);
        // No watches remain on a folder that is not a repository, and the requests cleared below
        // have nothing left to read. The poll at the end of this case takes over.
        watch({}, {});
        m_refreshPending = false;
        m_watchRunWaiting = false;
        // A folder that comes back is seen by the next safety poll.
        setPresence(reading.presence);
        setErrorMessage(exists ? QStringLiteral("Not a git repository") : QStringLiteral("Repository not found"));
        emit statusRunFinished(true);
        scheduleSafetyPoll();
        return;
    }
    // Listed without a default, so a compiler that checks enum switches can point here when a
    // value is added.
    case GitRepoPresence::unselected:
    case GitRepoPresence::present:
        break;
    }
    setErrorMessage(std::nullopt);
    setPresence(GitRepoPresence::present);
    if (reading.skipped) {
        // Only files git ignores changed: what is shown stands.
    } else if (reading.snapshot) {
        const GitStatusSnapshot& snapshot = *reading.snapshot;
        setBranch(snapshot.branch);
        // Counts read before a failure are not shown, as half of a status would look like all of
        // it. Branch and progress are shown as far as they were read.
        setAhead(snapshot.failure ? 0 : snapshot.ahead);
        setBehind(snapshot.failure ? 0 : snapshot.behind);
        setChangedCount(snapshot.failure ? 0 : snapshot.changedCount);
        setProgress(snapshot.progress);
        setStatusKnown(!snapshot.failure, snapshot.failure);
        if (snapshot.failure)
            qCWarning(lcGit, "status of %s unknown: %s", qUtf8Printable(capturedPath),
                      qUtf8Printable(*snapshot.failure));
    } else {
        resetStatus();
        setStatusKnown(false, QStringLiteral("git was not found"));
    }
    // The list is kept together with its repository's path. Later runs for changed files usually
    // bring no list and go on using this one.
    if (reading.treeFolders) {
        m_treeFoldersPath = capturedPath;
        m_treeFolders = *reading.treeFolders;
        m_treeFoldersCut = reading.treeFoldersCut;
    } else if (!reading.skipped && m_treeFoldersPath != capturedPath) {
        // No folder list is held for this repository and this run brought none, so the next
        // suitable run is told to make one.
        m_listTreeFolders = true;
    }
    if (m_watcher) {
        // The tree's folders are added only when the git folders could be resolved and the list
        // belongs to this path. Without watch paths the list stays empty and watching ends.
        QStringList paths = reading.watchPaths;
        if (m_treeFoldersPath == capturedPath && !reading.watchPaths.isEmpty())
            paths += m_treeFolders;
        watch(paths, reading.gitFolders);
    }
    emit statusRunFinished(true);
    // A requested refresh goes first: its run reads everything, and startStatusRun() clears the
    // waiting watch run along with it.
    if (!m_newestRunInFlight && m_refreshPending) {
        refresh();
        return;
    }
    if (m_watchRunWaiting) {
        m_watchRunWaiting = false;
        scheduleWatchRun();
    }
    // The poll timer fires once per start, so it is set again after each applied result, also when
    // a watch run has just been scheduled.
    scheduleSafetyPoll();
}

void GitManager::scheduleSafetyPoll()
{
    if (!m_refreshTimer)
        return;
    // A repository whose status takes seconds is read less often, so the poll never costs more
    // than a small share of a core however large the repository.
    const qint64 base =
        watchesWholeWorkTree() ? m_options.safetyPollInterval.count() : m_options.fallbackPollInterval.count();
    const qint64 longest = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestPollInterval).count();
    // The upper bound is never below the lower one, which std::clamp requires: a base of 300000 ms
    // with a longest interval of 120000 ms gives 300000 for both.
    const qint64 interval = std::clamp<qint64>(m_lastRunMs * kSlowRepoBackoff, base, std::max(base, longest));
    m_refreshTimer->start(int(interval));
}

// Sorts a change into one of three: ignored, a file name that git can be asked about, or something
// that needs a full status. An empty name stands for no particular file and takes the last way.
void GitManager::onRepositoryChanged(const QString& folder, const QString& name)
{
    if (!m_settleTimer || m_shutDown)
        return;
    const bool gitFolder = m_gitFolders.contains(folder);
    const bool workTree = !folder.isEmpty() && m_workTreeFolders.contains(folder);
    // A file written unnamed and then linked in (O_TMPFILE, as QSaveFile saves) is closed under the
    // kernel's "#<inode>"; its real name came with the link.
    if (name.size() > 1 && name.front() == u'#'
        && std::all_of(name.cbegin() + 1, name.cend(), [](QChar c) { return c.isDigit(); }))
        return;
    // Applies outside the working tree only. "index.lock" is passed over and the "index" that
    // replaces it counts, while a file "deps.lock" among the project's own files is a change like
    // any other.
    if (!name.isEmpty() && !workTree) {
        // git takes a lock file beside what it is about to change: the change is the rename that
        // follows. In the git folder itself most names are git's own bookkeeping.
        if (name.endsWith(QStringLiteral(".lock")))
            return;
        // The name list is for the git folders themselves. In other watched git paths, such as
        // those holding refs, any name but a lock counts.
        if (gitFolder && !kGitStateNames.contains(name))
            return;
    }
    // ".git" and ".gitignore" are left out because asking whether they are ignored says nothing
    // about their effect: a new ignore rule changes the status of other files. For a top folder
    // "/src/app", a change to "a.cpp" in "/src/app/ui" is noted as "ui/a.cpp".
    if (workTree && !name.isEmpty() && name != QStringLiteral(".git") && name != QStringLiteral(".gitignore")
        && m_changedNames.size() < kMaxFilteredNames) {
        // git asks about a name as the top folder sees it.
        m_changedNames.insert(folder == m_shownPath ? name : folder.mid(m_shownPath.size() + 1) + u'/' + name);
    } else {
        m_changedOther = true;
        // A commit, a checkout, a folder gone: the tree's folders may be others now.
        if (!workTree || name.isEmpty())
            m_listTreeFolders = true;
    }
    // Started by the first change and left alone by later ones, since it limits how long a steady
    // stream of changes can postpone the run.
    if (!m_firstChange.isValid())
        m_firstChange.start();
    scheduleWatchRun();
}

void GitManager::scheduleWatchRun()
{
    // Without a recorded change there is nothing to read. applyStatus() may call this after a run
    // whose changes have been cleared in the meantime.
    if (!m_settleTimer || m_shutDown || !m_firstChange.isValid())
        return;
    if (m_newestRunInFlight) {
        // One run at a time; whatever changes meanwhile waits for one more after it, not one each.
        m_watchRunWaiting = true;
        return;
    }
    // The run waits until the files have stayed still for a while (longer for a slow repository),
    // or until the first change is a little old when they never do, and never starts sooner after
    // the last run than a few times that run's length.
    const qint64 quiet = std::max<qint64>(m_options.watchSettleTime.count(), std::min<qint64>(m_lastRunMs * 2, 10000));
    // Example: after a run of 400 ms, and with a settle time of 800 ms or less, `quiet` is 800 and
    // the longest wait is 3200.
    const qint64 longestWait = std::max(kLongestQuietWaitMs, quiet * 4);
    // Each further change starts the wait over, but only within the limit. With the numbers above,
    // a change 3000 ms after the first waits 200 ms instead of 800, and one after 3200 ms does not
    // wait at all.
    qint64 delay = std::min(quiet, std::max<qint64>(0, longestWait - m_firstChange.elapsed()));
    // The spacing counts from the end of the last run. A run of 400 ms asks for 3600 ms, so 500 ms
    // after it the delay is at least 3100. A run of 50 ms would ask for 450 and gets the minimum
    // of 1000.
    if (m_sinceWatchRun.isValid())
        delay = std::max(delay, std::max(kShortestWatchRunSpacingMs, m_lastRunMs * kWatchRunSpacing)
                                    - m_sinceWatchRun.elapsed());
    // The delay is cut at two minutes, so a run of 20 s, whose spacing would be 180 s, is followed
    // sooner. Starting a timer that is already running replaces its earlier deadline.
    m_settleTimer->start(int(std::clamp<qint64>(delay, 0, 120000)));
}

// Replaces the set of watched paths and sorts them into git's and the working tree's for
// onRepositoryChanged(). It compares with m_shownPath, so that has to be set first. Empty lists
// turn watching off.
void GitManager::watch(const QStringList& paths, const QStringList& gitFolders)
{
    m_gitFolders = gitFolders;
    m_workTreeFolders.clear();
    for (const QString& path : paths) {
        // The slash keeps a neighbour such as "/src/app2" from passing as part of "/src/app".
        if (path == m_shownPath || path.startsWith(m_shownPath + u'/'))
            m_workTreeFolders.insert(path);
    }
    for (const QString& gitFolder : gitFolders) {
        // A git folder inside the working tree ("<repo>/.git" and the refs under it) is git's.
        for (auto it = m_workTreeFolders.begin(); it != m_workTreeFolders.end();) {
            if (*it == gitFolder || it->startsWith(gitFolder + u'/'))
                it = m_workTreeFolders.erase(it);
            else
                ++it;
        }
    }
    if (!m_watcher)
        return;
    m_watcher->setPaths(paths);
    // Changes noted so far belong to folders that are no longer watched, so they are forgotten and
    // the run planned for them is called off.
    if (paths.isEmpty()) {
        m_changedNames.clear();
        m_changedOther = false;
        m_firstChange.invalidate();
        if (m_settleTimer)
            m_settleTimer->stop();
    }
}

QStringList GitManager::watchedPaths() const
{
    return m_watcher ? m_watcher->paths() : QStringList();
}

// Without a watcher there is nothing to wait for, so the answer is true.
bool GitManager::watchesApplied() const
{
    return !m_watcher || m_watcher->applied();
}

bool GitManager::watchesWholeWorkTree() const
{
    // True here means that the ordinary poll interval applies. The shorter fallback is for a
    // watcher that was meant to cover the folders and could not.
    if (!m_watcher || !m_options.watchSubFolders)
        return true;
    // A shortened folder list matters only while it belongs to the shown repository; one left from
    // an earlier selection is disregarded.
    return m_watcher->watchesAll() && !(m_treeFoldersPath == m_shownPath && m_treeFoldersCut);
}

// Goes through the setters, so values that were already empty send no signal.
void GitManager::resetStatus()
{
    setBranch(QString());
    setAhead(0);
    setBehind(0);
    setChangedCount(0);
    setProgress({});
}

void GitManager::setStatusKnown(bool known, const std::optional<QString>& failure)
{
    // Both parts are compared: when the status stays unknown but for a different reason, listeners
    // are told as well.
    if (m_statusKnown == known && m_statusFailure == failure)
        return;
    m_statusKnown = known;
    m_statusFailure = failure;
    emit statusKnownChanged();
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

GitManager::RepoLanes& GitManager::lanesOf(const QString& repo)
{
    // The lanes are held by pointer, so a Lane keeps its address when the map grows. The timer
    // callbacks below keep such an address, and callers hold references.
    std::unique_ptr<RepoLanes>& lanes = m_lanes[repo];
    if (lanes)
        return *lanes;
    lanes = std::make_unique<RepoLanes>();
    for (Lane* lane : {&lanes->remote, &lanes->local}) {
        lane->clearTimer = new QTimer(this);
        lane->clearTimer->setSingleShot(true);
        lane->clearTimer->setInterval(kSucceededShowMs);
        connect(lane->clearTimer, &QTimer::timeout, this, [this, lane] {
            // The phase is looked at again when the timer fires, so a failure or a running
            // operation is not wiped. A failure stays until it is dismissed or replaced.
            const auto phase = lane->status.phase;
            if (phase == GitOperationStatus::Phase::succeeded || phase == GitOperationStatus::Phase::cancelled)
                setLaneStatus(*lane, {});
        });
    }
    return *lanes;
}

// Looks the lanes up with find() instead of lanesOf(), so merely asking for a status creates
// neither lanes nor timers.
const GitManager::RepoLanes* GitManager::shownLanes() const
{
    const std::optional<QString> repo = selectedRepoURL();
    if (!repo)
        return nullptr;
    const auto found = m_lanes.find(*repo);
    return found == m_lanes.end() ? nullptr : found->second.get();
}

// Operations that talk to a remote share one lane and the rest share the other, so a push and a
// commit in the same repository do not overwrite each other's status.
GitManager::Lane& GitManager::laneOf(const QString& repo, GitOperationStatus::Kind kind)
{
    RepoLanes& lanes = lanesOf(repo);
    switch (kind) {
    case GitOperationStatus::Kind::push:
    case GitOperationStatus::Kind::pull:
    case GitOperationStatus::Kind::fetch:
        return lanes.remote;
    case GitOperationStatus::Kind::none:
    case GitOperationStatus::Kind::commit:
    case GitOperationStatus::Kind::checkout:
    case GitOperationStatus::Kind::stage:
    case GitOperationStatus::Kind::unstage:
        break;
    }
    return lanes.local;
}

void GitManager::setLaneStatus(Lane& lane, const GitOperationStatus& value)
{
    // An equal status changes nothing: it gets no new order number and does not restart the timer
    // that clears it.
    if (lane.status == value)
        return;
    lane.status = value;
    // The counter is shared by all lanes, so the higher number is the more recent change;
    // operationStatus() settles ties with it.
    lane.order = ++m_laneOrder;
    if (value.phase == GitOperationStatus::Phase::succeeded || value.phase == GitOperationStatus::Phase::cancelled)
        lane.clearTimer->start();
    else
        lane.clearTimer->stop();
    emit operationStatusChanged();
}

// Picks one status for a view with room for one. A running operation beats a failed one, which
// beats one that ended well or was cancelled; equal ranks go to the later change. A failed pull
// with order 4 is shown over a commit that succeeded with order 7, but if both succeeded the
// commit is shown.
GitOperationStatus GitManager::operationStatus() const
{
    using Phase = GitOperationStatus::Phase;
    const RepoLanes* lanes = shownLanes();
    if (!lanes)
        return {};
    const Lane* shown = nullptr;
    // What runs now is never hidden behind how an earlier operation ended.
    auto rank = [](Phase phase) {
        switch (phase) {
        case Phase::running:
            return 3;
        case Phase::failed:
            return 2;
        case Phase::succeeded:
        case Phase::cancelled:
            return 1;
        case Phase::idle:
            break;
        }
        return 0;
    };
    for (const Lane* lane : {&lanes->remote, &lanes->local}) {
        const int r = rank(lane->status.phase);
        if (r == 0)
            continue;
        if (!shown || r > rank(shown->status.phase) || (r == rank(shown->status.phase) && lane->order > shown->order))
            shown = lane;
    }
    return shown ? shown->status : GitOperationStatus{};
}

GitOperationStatus GitManager::remoteOperationStatus() const
{
    const RepoLanes* lanes = shownLanes();
    return lanes ? lanes->remote.status : GitOperationStatus{};
}

GitOperationStatus GitManager::localOperationStatus() const
{
    const RepoLanes* lanes = shownLanes();
    return lanes ? lanes->local.status : GitOperationStatus{};
}

bool GitManager::isRemoteOperationRunning() const
{
    return remoteOperationStatus().phase == GitOperationStatus::Phase::running;
}

// Clears how operations ended and leaves a running one alone. The check before lanesOf() matters,
// as that would create lanes for a repository without any.
void GitManager::dismissOperationStatus()
{
    const std::optional<QString> repo = selectedRepoURL();
    if (!repo || !m_lanes.contains(*repo))
        return;
    RepoLanes& lanes = lanesOf(*repo);
    for (Lane* lane : {&lanes.remote, &lanes.local}) {
        if (lane->status.phase != GitOperationStatus::Phase::running)
            setLaneStatus(*lane, {});
    }
}

void GitManager::cancelRemoteOperation()
{
    const std::optional<QString> repo = selectedRepoURL();
    if (!repo || !m_lanes.contains(*repo))
        return;
    Lane& remote = lanesOf(*repo).remote;
    // `cancel` may be empty, so it is tested as well as the phase. Here git is only asked to stop;
    // the lane's status is not touched.
    if (remote.status.phase != GitOperationStatus::Phase::running || !remote.cancel)
        return;
    qCInfo(lcGit, "%s cancelled by the user", qUtf8Printable(remote.status.text()));
    remote.cancel->cancel();
}

void GitManager::cancelCommit()
{
    const std::optional<QString> repo = selectedRepoURL();
    if (!repo || !m_lanes.contains(*repo))
        return;
    Lane& local = lanesOf(*repo).local;
    // The local lane also serves checkout, stage and unstage, so the kind is checked and not just
    // whether something runs.
    if (!isCommitRunning() || !local.cancel)
        return;
    qCInfo(lcGit, "%s cancelled by the user", qUtf8Printable(local.status.text()));
    local.cancel->cancel();
}

bool GitManager::isCommitRunning() const
{
    const GitOperationStatus local = localOperationStatus();
    return local.kind == GitOperationStatus::Kind::commit && local.phase == GitOperationStatus::Phase::running;
}

QString GitManager::commitDraftKey() const
{
    // The folder operations run in; before the selection was read, the text the user chose.
    return selectedRepoURL().value_or(gitSettings::selectedRepoPath.get(m_store).value_or(QString()));
}

// An empty message removes the entry, so the map holds only drafts with text.
void GitManager::setCommitDraft(const QString& repo, const QString& message)
{
    if (message.isEmpty())
        m_commitDrafts.remove(repo);
    else
        m_commitDrafts.insert(repo, message);
}

void GitManager::setBranch(const QString& value)
{
    if (m_branch == value)
        return;
    // Stored before the signal, as in the setters below, so a listener that reads the property
    // back gets the new value.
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
    // Prefers the folder a worker checked on disk, if it was made from the same text. That value
    // may itself be empty, meaning the path offers no folder for operations. Before the first
    // result, the text alone has to do, and the disk is not touched.
    if (m_operationFolder && m_operationFolder->first == *stored)
        return m_operationFolder->second;
    return operationFolderFor(*stored, false);
}

// ---- Listings -----------------------------------------------------------------------------------

QList<RepoEntry> GitManager::listRepos()
{
    // Lists on the calling thread and stores a newly made bookmark directly; reloadRepos() does
    // the same work on the pool.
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
    // One listing at a time: requests arriving meanwhile collapse into a single repeat that reads
    // the settings anew.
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
        // The callback only collects the bookmark in `listing`; the settings are written later, on
        // the main thread.
        listing.repos = git::listRepos(folders, selected, [&listing](const QString& repoPath) {
            listing.selectedPath = repoPath;
            if (const auto bookmark = platform::Bookmarks::createFromPath(repoPath))
                listing.selectedBookmark = *bookmark;
        });
        postToMain([this, listing, selected] {
            m_reposListing = false;
            // The bookmark is stored only while the repository it names is still the one selected.
            if (listing.selectedBookmark
                && gitSettings::selectedRepoPath.get(m_store).value_or(QString()) == selected) {
                gitSettings::selectedRepoBookmark.set(m_store, *listing.selectedBookmark);
                qCDebug(lcGit, "discoverRepos: created bookmark for selected repo %s",
                        qUtf8Printable(listing.selectedPath));
            }
            // An unchanged list sends no signal, so views keep what they have.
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

using ChangedFilesListing = GitManager::Listing<QList<ChangedFile>>;

// A failed read has an empty item list and a reason in `failure`; without `failure`, an empty list
// means a clean tree. It uses nothing but its arguments, so it runs on the calling thread or a
// worker alike.
ChangedFilesListing readChangedFiles(const std::optional<QString>& git, const QString& repoPath,
                                     const std::optional<QByteArray>& repoBookmark,
                                     const QByteArrayList& folderBookmarks, std::chrono::milliseconds timeout,
                                     const std::shared_ptr<platform::ProcessCancel>& cancel)
{
    ChangedFilesListing listing;
    if (!git) {
        listing.failure = QStringLiteral("git was not found");
        return listing;
    }
    withSecurityScopedAccess(
        repoPath, repoBookmark, folderBookmarks, ScopeLogging::logged, [&](const QString& directory) {
            const Query query =
                runQuery(*git, {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
                         directory, timeout, cancel);
            if (query.output) {
                listing.items = parseChangedFiles(*query.output);
                return;
            }
            listing.failure = query.failure.isEmpty() ? QStringLiteral("git status failed") : query.failure;
            qCWarning(lcGit, "git status in %s failed: %s", qUtf8Printable(directory),
                      qUtf8Printable(*listing.failure));
        });
    return listing;
}

// Takes the same parameters as readChangedFiles(), which lets loadSelected() call either. A
// failure is logged and not reported to the caller, who just gets no names.
QStringList readBranchNames(const std::optional<QString>& git, const QString& repoPath,
                            const std::optional<QByteArray>& repoBookmark, const QByteArrayList& folderBookmarks,
                            std::chrono::milliseconds timeout, const std::shared_ptr<platform::ProcessCancel>& cancel)
{
    QStringList names;
    if (!git)
        return names;
    withSecurityScopedAccess(
        repoPath, repoBookmark, folderBookmarks, ScopeLogging::logged, [&](const QString& directory) {
            const Query query = runQuery(*git, {QStringLiteral("branch"), QStringLiteral("--format=%(refname)")},
                                         directory, timeout, cancel);
            if (!query.output)
                qCWarning(lcGit, "git branch in %s failed: %s", qUtf8Printable(directory),
                          qUtf8Printable(query.failure));
            names = parseBranchNames(query.output.value_or(QByteArray()));
        });
    return names;
}

} // namespace

// Blocks the calling thread while git runs, and drops the failure reason, so an empty list may
// also mean that git failed. loadChangedFiles() does neither.
QList<ChangedFile> GitManager::changedFiles(const QString& repoPath)
{
    return readChangedFiles(gitPath(), repoPath, gitSettings::selectedRepoBookmark.get(m_store),
                            gitSettings::watchedFolderBookmarks.get(m_store), m_options.queryTimeout, nullptr)
        .items;
}

QStringList GitManager::branchNames(const QString& repoPath)
{
    return readBranchNames(gitPath(), repoPath, gitSettings::selectedRepoBookmark.get(m_store),
                           gitSettings::watchedFolderBookmarks.get(m_store), m_options.queryTimeout, nullptr);
}

// Runs `read` on the pool for the selected repository and hands its result to `done` on the main
// thread. `done` is not called before this returns, so a caller can finish its setup first.
// Without a selection or after shutdown it receives an empty Result.
template <typename Result, typename Read>
void GitManager::loadSelected(QObject* context, Read read, std::function<void(const Result&)> done)
{
    const std::optional<QString> repo = selectedRepoURL();
    // `done` is skipped once `context` has been destroyed, so it may use that object freely. A
    // null context counts as destroyed.
    QPointer<QObject> guard(context);
    if (!repo || m_shutDown) {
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
    const std::shared_ptr<platform::ProcessCancel> cancel = trackedCancel();
    m_pool.start([this, guard, done, read, git, repo = *repo, repoBookmark, folderBookmarks, timeout, cancel] {
        Result result = read(git, repo, repoBookmark, folderBookmarks, timeout, cancel);
        postToMain([this, guard, done, result, cancel] {
            releaseCancel(cancel);
            if (guard && done)
                done(result);
        });
    });
}

void GitManager::loadChangedFiles(QObject* context, std::function<void(const Listing<QList<ChangedFile>>&)> done)
{
    loadSelected<ChangedFilesListing>(context, &readChangedFiles, std::move(done));
}

void GitManager::loadBranchNames(QObject* context, std::function<void(const QStringList&)> done)
{
    // The repository is fixed at the time of the call, so names that arrive after a change of
    // selection are still filed under the one they came from.
    const QString repo = selectedRepoURL().value_or(QString());
    QPointer<GitManager> self(this);
    loadSelected<QStringList>(context, &readBranchNames, [self, repo, done](const QStringList& names) {
        // The cache is filled just before the names are handed on, so it is not updated when the
        // context has gone by then.
        if (self && !repo.isEmpty())
            self->m_branchCache = {repo, names};
        if (done)
            done(names);
    });
}

QStringList GitManager::cachedBranchNames() const
{
    const std::optional<QString> repo = selectedRepoURL();
    // The cache holds the names of a single repository; for any other selection the answer is an
    // empty list until its names are loaded.
    return repo && m_branchCache.first == *repo ? m_branchCache.second : QStringList();
}

// ---- The Git app and opening --------------------------------------------------------------------

std::optional<QString> GitManager::gitToolAppURL() const
{
    return gitToolAppPath(gitSettings::usesTool.get(m_store), gitSettings::toolAppPath.get(m_store));
}

void GitManager::openRepo()
{
    if (const std::optional<QString> app = gitToolAppURL()) {
        // A configured app takes precedence, and if it fails to start that is only logged; the
        // folder is not opened in its place.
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
    // The file is opened inside the callback, while access to the repository is held.
    withSecurityScopedAccess(repoPath, gitSettings::selectedRepoBookmark.get(m_store),
                             gitSettings::watchedFolderBookmarks.get(m_store), ScopeLogging::logged,
                             [&](const QString&) { m_options.openUrl(QUrl::fromLocalFile(filePath)); });
}

} // namespace tessarine::widgets::git

#include "moc_GitManager.cpp"
