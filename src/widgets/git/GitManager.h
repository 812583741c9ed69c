#pragma once

#include "widgets/git/GitOutput.h"
#include "widgets/git/GitRunner.h"
#include "widgets/git/GitScope.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace tessarine::platform {
class ProcessCancel;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class TessarineNotificationManager;
}

namespace tessarine::widgets::git {

class GitRepoWatcher;

// How a git manager reaches the outside: where git and the askpass program are, how folders and the
// Git app are opened, and whether it polls. Unset members take the running program's choices.
struct GitManagerOptions {
    // Opens a URL with the desktop (folders in the file manager); false when nothing opened it.
    using OpenUrl = std::function<bool(const QUrl&)>;
    // Starts the Git app at a path.
    using LaunchApp = std::function<std::expected<void, QString>(const QString& path)>;

    // The git executable, asked for once, at first use. The program's: sharedGitPath().
    std::function<std::optional<QString>()> gitPath;
    // Where tessarine-askpass is looked for (the running executable's folder when empty).
    QString askpassProgramDir;
    // Where the fallback askpass script may be kept (the private folder when unset).
    std::function<std::optional<QString>()> askpassScriptFolder;
    OpenUrl openUrl;
    LaunchApp launchApp;
    // Where a failed operation says so on the strip; none says nothing there.
    strip::TessarineNotificationManager* messages = nullptr;
    // Watching the selected repository, the safety poll and the first refresh; tests that drive
    // refresh() themselves turn it off.
    bool startPolling = true;
    // The safety poll for changes no watch sees (folders made since the last commit, a dropped
    // event); a repository whose status is slow is polled less often.
    std::chrono::milliseconds safetyPollInterval = std::chrono::seconds(30);
    // The poll instead while some folders of the working tree are not watched: more of them than
    // maxWatchedFolders, or the system's limit on watches reached.
    std::chrono::milliseconds fallbackPollInterval = std::chrono::seconds(5);
    // Watching every folder of the last commit's tree, not only the top one; off, a save in a
    // sub-folder is seen by the safety poll alone.
    bool watchSubFolders = true;
    // How many folders of the working tree are watched at most, the shallowest first. Unset: a
    // quarter of the system's limit on watches, and never more than kMostWatchedFolders.
    std::optional<int> maxWatchedFolders;
    // How long the repository's files must stay still after a change before one status run reads them.
    std::chrono::milliseconds watchSettleTime = std::chrono::milliseconds(250);
    std::chrono::milliseconds queryTimeout = kQueryTimeout;
    std::chrono::milliseconds operationTimeout = kOperationTimeout;
};

// Whether the selected repository is there to be read.
enum class GitRepoPresence {
    // No repository is selected.
    unselected,
    present,
    // The selected folder is gone.
    missing,
    // The selected folder holds no ".git".
    notARepository,
};

// The git widget's state: the selected repository's branch, its commits ahead of and behind its
// upstream, the number of changed paths, an operation left half done, and a short message for the
// views. It reads the status (four read-only git queries on a worker) when the repository's branch,
// index or refs change, when a file changes in a folder of its last commit's tree, after every
// operation, and on a slow safety poll (every 5 s where not every folder can be watched); never two
// runs for one repository at once. The operations stage, commit, push, pull, fetch and check out in the selected
// repository, report how they went, and refresh afterwards. The program creates the shared instance
// at launch.
class GitManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString branch READ branch NOTIFY branchChanged)
    Q_PROPERTY(qint64 ahead READ ahead NOTIFY aheadChanged)
    Q_PROPERTY(qint64 behind READ behind NOTIFY behindChanged)
    Q_PROPERTY(qint64 changedCount READ changedCount NOTIFY changedCountChanged)
    Q_PROPERTY(bool statusKnown READ statusKnown NOTIFY statusKnownChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(GitRepoPresence presence READ presence NOTIFY repoStateChanged)
    Q_PROPERTY(GitRepoProgress progress READ progress NOTIFY repoStateChanged)
    Q_PROPERTY(GitOperationStatus operationStatus READ operationStatus NOTIFY operationStatusChanged)
    Q_PROPERTY(QList<RepoEntry> repos READ repos NOTIFY reposChanged)

public:
    // A succeeded operation shows for this long; a failed one until the user dismisses it or starts
    // another.
    static constexpr int kSucceededShowMs = 5000;
    // A slow repository's next poll waits this many times its last status run.
    static constexpr int kSlowRepoBackoff = 20;
    static constexpr std::chrono::minutes kLongestPollInterval{10};
    static constexpr int kMostWatchedFolders = 8192;

    using OpenUrl = GitManagerOptions::OpenUrl;
    using LaunchApp = GitManagerOptions::LaunchApp;
    using Options = GitManagerOptions;
    // What a background git run of an operation gives back.
    struct RunResult {
        bool succeeded = false;
        // git's outputs ("" when git could not be started or they were not UTF-8).
        QString standardError;
        QString standardOutput;
        // Why git did not run to its end ("git was not found", a timeout); empty when it did.
        QString failure;
        // Ended by cancelOperation() or by the program quitting.
        bool cancelled = false;
    };
    using Done = std::function<void()>;
    // How a reported operation (commit, checkout) ended: succeeded, failed with git's reason, refused
    // because another operation stood in its way, or cancelled.
    using Reported = std::function<void(const GitOperationStatus& outcome)>;
    // How a stage or unstage ended: nothing when git took every path, else what git said (the
    // failures of all the paths it refused).
    using Staged = std::function<void(const std::optional<GitOperationStatus>& failure)>;

    explicit GitManager(settings::WidgetSettingsStore& store, Options options = {}, QObject* parent = nullptr);
    // Ends the git runs it started (as shutDown) and waits for them.
    ~GitManager() override;

    // Asks every git process the manager started to stop, and waits a few seconds at most for them
    // to go. The program calls it as it quits; no git run starts afterwards.
    void shutDown();

    // The manager of the program's store.
    static GitManager& shared();
    // The one manager following `store`, made on first use and released with the store. A second
    // manager on the same store would poll and run git twice.
    static GitManager& forStore(settings::WidgetSettingsStore& store);

    settings::WidgetSettingsStore& store() const { return m_store; }

    QString branch() const { return m_branch; }
    qint64 ahead() const { return m_ahead; }
    qint64 behind() const { return m_behind; }
    qint64 changedCount() const { return m_changedCount; }
    // Whether branch, ahead, behind and changedCount are what git read in the selected repository.
    // False from a change of selection until its first status run lands, and after a run that could
    // not read the repository (statusFailure says why): the counts are then unknown, not zero.
    bool statusKnown() const { return m_statusKnown; }
    std::optional<QString> statusFailure() const { return m_statusFailure; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    GitRepoPresence presence() const { return m_presence; }
    GitRepoProgress progress() const { return m_progress; }
    // Operations belong to the repository they ran in: everything below is the selected
    // repository's, and another repository's failure or push shows again when it is picked again.
    // What the views show of the operations: one running first, then a failure, then the last to end.
    GitOperationStatus operationStatus() const;
    // The push, pull or fetch under way or last ended, and the commit or checkout likewise. One of
    // each may run at once in each repository: a commit never waits for a push.
    GitOperationStatus remoteOperationStatus() const;
    GitOperationStatus localOperationStatus() const;
    // Stops the push, pull or fetch under way (nothing when none runs); it then reports "cancelled".
    void cancelRemoteOperation();
    bool isRemoteOperationRunning() const;
    // The same for a commit (a pre-commit hook that hangs): git and its hook are asked to stop, and
    // killed a few seconds later; the commit reports "cancelled" and the message stays.
    void cancelCommit();
    bool isCommitRunning() const;
    // A failed operation's report goes away.
    void dismissOperationStatus();

    // The commit message typed and not yet committed, per repository: it outlives the popover it was
    // typed in until git has taken it, or the user cancels it, and never shows in another
    // repository's popover. The one-argument forms are the selected repository's.
    QString commitDraft(const QString& repo) const { return m_commitDrafts.value(repo); }
    void setCommitDraft(const QString& repo, const QString& message);
    QString commitDraft() const { return commitDraft(commitDraftKey()); }
    void setCommitDraft(const QString& message) { setCommitDraft(commitDraftKey(), message); }
    // The repository the selected repository's draft is kept under.
    QString commitDraftKey() const;

    // The safety poll: single-shot, restarted after each status run, running only while a repository
    // is selected.
    QTimer* refreshTimer() const { return m_refreshTimer; }
    // The folders watched for changes of the selected repository (empty while none is read).
    QStringList watchedPaths() const;
    // Whether every folder of the selected repository's working tree is watched; when not, the
    // poll runs every fallbackPollInterval.
    bool watchesWholeWorkTree() const;
    // Whether the watches on watchedPaths() are set: they are set on a thread of their own.
    bool watchesApplied() const;
    std::optional<QString> gitPath();

    // Re-reads the selection: resets the status with a message when no repository can be read,
    // otherwise starts a status run on a worker and returns at once. While a run for the same
    // repository is under way, one more follows it instead.
    void refresh();
    // Whether a status run has started and not landed yet.
    bool isStatusRunInFlight() const { return m_statusRunsInFlight > 0; }

    // The selected repository's folder, when the stored path exists and holds ".git". A relative path
    // is taken from the home folder; a folder whose name ends in ".git" stands for its parent. Never
    // looks at the disk (a hung network mount must not hold the GUI): what the last status run found
    // for the stored path, else the folder the path names.
    std::optional<QString> selectedRepoURL() const;

    // The repositories under the watched folders. Meeting the selected repository stores a fresh
    // bookmark for it. Walks folders: the views use repos() and reloadRepos() instead.
    QList<RepoEntry> listRepos();
    // The last listing of the repositories under the watched folders, in name order.
    QList<RepoEntry> repos() const { return m_repos; }
    // Lists them again on a worker (once more after a listing under way) and stores the selected
    // repository's bookmark when the listing meets it.
    void reloadRepos();

    // The changed files and the local branches of a repository, read at once (the caller waits:
    // never on the GUI thread).
    QList<ChangedFile> changedFiles(const QString& repoPath);
    QStringList branchNames(const QString& repoPath);
    // What git listed, or why it could not.
    template <typename T>
    struct Listing {
        T items;
        std::optional<QString> failure;
    };
    // The same for the selected repository, read on a worker and handed to `done` on the main thread
    // (empty without a readable repository) unless `context` has gone by then.
    void loadChangedFiles(QObject* context, std::function<void(const Listing<QList<ChangedFile>>&)> done);
    void loadBranchNames(QObject* context, std::function<void(const QStringList&)> done);
    // The last branch listing of the selected repository, to show while a new one is read.
    QStringList cachedBranchNames() const;

    // Operations on the selected repository. Each runs git off the main thread and calls `done` on
    // the main thread when it is over (also when it did nothing).
    // Without a `Staged` caller, a refusal is said on the strip.
    void stageAll(Done done = {});
    void stageAll(Staged done);
    // Paths as the stage popover lists them; an entry "old -> new" stands for both paths.
    void stageFiles(const QStringList& paths, Done done = {});
    void unstageFiles(const QStringList& paths, Done done = {});
    // The same for listed entries, whose paths reach git exactly (a name holding " -> " stays whole).
    void stageChangedFiles(const QList<ChangedFile>& files, Done done = {});
    void unstageChangedFiles(const QList<ChangedFile>& files, Done done = {});
    void stageChangedFiles(const QList<ChangedFile>& files, Staged done);
    void unstageChangedFiles(const QList<ChangedFile>& files, Staged done);
    // Runs beside a push, pull or fetch; refused (reported to `done`) while another commit or a
    // checkout runs.
    void commit(const QString& message, Done done = {});
    void commit(const QString& message, Reported done);
    void push(Done done = {});
    void pull(Done done = {});
    void fetch(Done done = {});
    // A name starting with "-" is refused; a name that is no branch makes git fail without touching
    // any file. Refused while a pull, a commit or another checkout runs.
    void checkout(const QString& branch, Done done = {});
    void checkout(const QString& branch, Reported done);

    // One git run in `directory` on a worker, inside the selected repository's grant. With
    // credentials, the stored user name and token reach git through the child's environment and the
    // askpass program. `input` goes to git's standard input; `cancel` can end the run early.
    void runGitAsync(const QString& directory, const QStringList& arguments, bool useCredentials,
                     const std::optional<QString>& askpassBaseDir, std::function<void(const RunResult&)> done,
                     const std::optional<QByteArray>& input = std::nullopt,
                     std::shared_ptr<platform::ProcessCancel> cancel = nullptr);

    // The Git app in use, or none; opens it, else the selected repository's folder.
    std::optional<QString> gitToolAppURL() const;
    void openRepo();
    // Opens `filePath` with the desktop, inside the grant for `repoPath`.
    void openInWorkspace(const QString& repoPath, const QString& filePath);

signals:
    void branchChanged();
    void aheadChanged();
    void behindChanged();
    void changedCountChanged();
    void statusKnownChanged();
    void errorMessageChanged();
    void repoStateChanged();
    void operationStatusChanged();
    void reposChanged();
    // A status run has ended; `applied` is false when the selection had moved on meanwhile, or when
    // a run started after it has already been applied (its reading is older than what is shown).
    void statusRunFinished(bool applied);

private:
    // What one status run found.
    struct StatusReading {
        GitRepoPresence presence = GitRepoPresence::present;
        // selectedRepoURL() for the stored text the run was asked for.
        std::optional<QString> operationFolder;
        std::optional<GitStatusSnapshot> snapshot;
        QStringList watchPaths;
        // The git folders among watchPaths: their names tell git's own churn from what it reports.
        QStringList gitFolders;
        qint64 elapsedMs = 0;
        // Every change that asked for the run was to a file git ignores: nothing was read.
        bool skipped = false;
        // The folders of HEAD's tree, when the run listed them again; whether there were more than
        // are watched.
        std::optional<QStringList> treeFolders;
        bool treeFoldersCut = false;
    };
    // One of the two operations that may run at once: a push, pull or fetch (remote), and a commit or
    // checkout (local).
    struct Lane {
        GitOperationStatus status;
        // When it last changed, so the views show the newest.
        quint64 order = 0;
        std::shared_ptr<platform::ProcessCancel> cancel;
        QTimer* clearTimer = nullptr;
    };
    // The two lanes of one repository.
    struct RepoLanes {
        Lane remote;
        Lane local;
    };

    // A run asked for by changes of files only skips the status when git ignores every file changed.
    void startStatusRun(const QString& path, const QString& stored, bool forChanges = false);
    void applyStatus(const QString& capturedPath, const StatusReading& reading, quint64 run);
    void resetStatus();
    void setStatusKnown(bool known, const std::optional<QString>& failure);
    void setPresence(GitRepoPresence value);
    void setProgress(const GitRepoProgress& value);
    void setLaneStatus(Lane& lane, const GitOperationStatus& value);
    RepoLanes& lanesOf(const QString& repo);
    // The selected repository's lanes; none before it ran anything.
    const RepoLanes* shownLanes() const;
    Lane& laneOf(const QString& repo, GitOperationStatus::Kind kind);
    void watch(const QStringList& paths, const QStringList& gitFolders);
    void scheduleSafetyPoll();
    void onRepositoryChanged(const QString& folder, const QString& name);
    void scheduleWatchRun();
    // Reports a push, pull, fetch, commit or checkout as running; when another operation stands in
    // its way (a second push, a checkout during a pull), reports nothing and gives why.
    std::optional<QString> beginReportedOperation(const QString& repo, GitOperationStatus::Kind kind);
    GitOperationStatus endReportedOperation(const QString& repo, GitOperationStatus::Kind kind,
                                            const RunResult& result);
    void setBranch(const QString& value);
    void setAhead(qint64 value);
    void setBehind(qint64 value);
    void setChangedCount(qint64 value);
    void setErrorMessage(const std::optional<QString>& value);

    // The common frame of an operation: the selected repository, `body`, then a refresh and `done`.
    using Body = std::function<void(const QString& repoPath, Done finished)>;
    void runOperation(Body body, Done done);
    // The results of one run per path, gathered as the runs end.
    struct EachResult {
        QStringList failures;
        QStringList outputs;
        // Notes a run git refused; the same refusal for every path (a lock, a repository gone) once.
        void add(const RunResult& run);
    };
    void runEach(const QString& repoPath, const QStringList& prefix, const QList<QByteArray>& paths,
                 std::shared_ptr<EachResult> result, Done finished);
    // One run per path (the guard: a repository and at least one path), then a refresh.
    void runOnPaths(GitOperationStatus::Kind kind, const QStringList& prefix, const QList<QByteArray>& paths,
                    Staged done);
    // A failure said on the strip, for operations started where no popover can say it.
    Staged saidOnTheStrip(Done done);
    void runRemote(const QString& verb, Done done);
    void runReported(GitOperationStatus::Kind kind, const QStringList& arguments, Reported done);
    void postToMain(std::function<void()> work);
    // A cancel handle for a run, ended by shutDown() with every other one still registered.
    std::shared_ptr<platform::ProcessCancel> trackedCancel();
    void releaseCancel(const std::shared_ptr<platform::ProcessCancel>& cancel);
    // Reads something of the selected repository on a worker and hands it to `done` on the main
    // thread while `context` lives.
    template <typename Result, typename Read>
    void loadSelected(QObject* context, Read read, std::function<void(const Result&)> done);

    settings::WidgetSettingsStore& m_store;
    Options m_options;
    std::optional<std::optional<QString>> m_gitPath;
    QThreadPool m_pool;
    QTimer* m_refreshTimer = nullptr;
    QTimer* m_settleTimer = nullptr;
    GitRepoWatcher* m_watcher = nullptr;
    QStringList m_gitFolders;
    // The working tree's folders that are watched, the top one among them, and the tree folders last
    // listed for m_treeFoldersPath (listed again after a change in git's folders).
    QSet<QString> m_workTreeFolders;
    QString m_treeFoldersPath;
    QStringList m_treeFolders;
    bool m_treeFoldersCut = false;
    bool m_listTreeFolders = true;
    // Changes seen since the last status run: names in the working tree's top folder (git may ignore
    // them all) and whether anything else changed.
    QSet<QString> m_changedNames;
    bool m_changedOther = false;
    QElapsedTimer m_firstChange;
    QElapsedTimer m_sinceWatchRun;
    bool m_watchRunWaiting = false;
    // Runs are numbered as they start. One for the repository of the newest run is never started
    // beside it: a refresh meanwhile asks for one more after it (m_refreshPending). A run for another
    // repository starts at once, and whatever lands for a repository no longer selected, or after a
    // later run was applied, is dropped.
    quint64 m_statusRunsStarted = 0;
    quint64 m_statusRunApplied = 0;
    int m_statusRunsInFlight = 0;
    QString m_newestRunPath;
    bool m_newestRunInFlight = false;
    bool m_refreshPending = false;
    qint64 m_lastRunMs = 0;
    // The repository the counts shown belong to; another selection makes them unknown at once.
    QString m_shownPath;
    // selectedRepoURL() as the last status run found it, for the stored text it was asked for.
    std::optional<std::pair<QString, std::optional<QString>>> m_operationFolder;

    QList<RepoEntry> m_repos;
    bool m_reposListing = false;
    bool m_reposListAgain = false;
    std::pair<QString, QStringList> m_branchCache;

    QString m_branch;
    qint64 m_ahead = 0;
    qint64 m_behind = 0;
    qint64 m_changedCount = 0;
    bool m_statusKnown = false;
    std::optional<QString> m_statusFailure;
    std::optional<QString> m_errorMessage;
    GitRepoPresence m_presence = GitRepoPresence::unselected;
    GitRepoProgress m_progress;
    // By the repository folder the operations ran in.
    std::map<QString, std::unique_ptr<RepoLanes>> m_lanes;
    quint64 m_laneOrder = 0;
    QHash<QString, QString> m_commitDrafts;
    std::vector<std::shared_ptr<platform::ProcessCancel>> m_cancels;
    bool m_shutDown = false;
};

// The four status queries of one repository, run one after another in `directory`, and what its git
// folder says is in progress. A query that does not finish, or a status git refuses, leaves the
// counts unknown (the snapshot's failure says why). `cancel` ends the queries early.
GitStatusSnapshot readStatusSnapshot(const QString& gitPath, const QString& directory,
                                     std::chrono::milliseconds timeout = kQueryTimeout,
                                     const std::shared_ptr<platform::ProcessCancel>& cancel = nullptr);

} // namespace tessarine::widgets::git
