#pragma once

#include "widgets/git/GitOutput.h"
#include "widgets/git/GitRunner.h"
#include "widgets/git/GitScope.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class TessarineNotificationManager;
}

namespace tessarine::widgets::git {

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
    // The safety poll for changes no watch sees (edits in the working tree); a repository whose
    // status is slow is polled less often.
    std::chrono::milliseconds safetyPollInterval = std::chrono::seconds(30);
    // How long a burst of changes in the repository's files may last before one status run reads it.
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
// index or refs change, after every operation, and on a slow safety poll; never two runs for one
// repository at once. The operations stage, commit, push, pull, fetch and check out in the selected
// repository, report how they went, and refresh afterwards. The program creates the shared instance
// at launch.
class GitManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString branch READ branch NOTIFY branchChanged)
    Q_PROPERTY(qint64 ahead READ ahead NOTIFY aheadChanged)
    Q_PROPERTY(qint64 behind READ behind NOTIFY behindChanged)
    Q_PROPERTY(qint64 changedCount READ changedCount NOTIFY changedCountChanged)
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
    };
    using Done = std::function<void()>;

    explicit GitManager(settings::WidgetSettingsStore& store, Options options = {}, QObject* parent = nullptr);
    // Waits for the git runs it started.
    ~GitManager() override;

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
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    GitRepoPresence presence() const { return m_presence; }
    GitRepoProgress progress() const { return m_progress; }
    GitOperationStatus operationStatus() const { return m_operation; }
    // A failed operation's report goes away.
    void dismissOperationStatus();

    // The safety poll: single-shot, restarted after each status run, running only while a repository
    // is selected.
    QTimer* refreshTimer() const { return m_refreshTimer; }
    // The folders watched for changes of the selected repository (empty while none is read).
    QStringList watchedPaths() const;
    std::optional<QString> gitPath();

    // Re-reads the selection: resets the status with a message when no repository can be read,
    // otherwise starts a status run on a worker and returns at once. While a run for the same
    // repository is under way, one more follows it instead.
    void refresh();
    // Whether a status run has started and not landed yet.
    bool isStatusRunInFlight() const { return m_statusRunsInFlight > 0; }

    // The selected repository's folder, when the stored path exists and holds ".git". A relative path
    // is taken from the home folder; a folder whose name ends in ".git" stands for its parent.
    std::optional<QString> selectedRepoURL() const;

    // The repositories under the watched folders. Meeting the selected repository stores a fresh
    // bookmark for it. Walks folders: the views use repos() and reloadRepos() instead.
    QList<RepoEntry> listRepos();
    QList<RepoEntry> availableRepos() { return listRepos(); }
    // The last listing of the repositories under the watched folders, in name order.
    QList<RepoEntry> repos() const { return m_repos; }
    // Lists them again on a worker (once more after a listing under way) and stores the selected
    // repository's bookmark when the listing meets it.
    void reloadRepos();
    bool isListingRepos() const { return m_reposListing; }

    // The changed files and the local branches of a repository, read at once (the caller waits:
    // never on the GUI thread).
    QList<ChangedFile> changedFiles(const QString& repoPath);
    QStringList branchNames(const QString& repoPath);
    // The same for the selected repository, read on a worker and handed to `done` on the main thread
    // (empty without a readable repository) unless `context` has gone by then.
    void loadChangedFiles(QObject* context, std::function<void(const QList<ChangedFile>&)> done);
    void loadBranchNames(QObject* context, std::function<void(const QStringList&)> done);

    // Operations on the selected repository. Each runs git off the main thread and calls `done` on
    // the main thread when it is over (also when it did nothing).
    void stageAll(Done done = {});
    // Paths as the stage popover lists them; an entry "old -> new" stands for both paths.
    void stageFiles(const QStringList& paths, Done done = {});
    void unstageFiles(const QStringList& paths, Done done = {});
    // The same for listed entries, whose paths reach git exactly (a name holding " -> " stays whole).
    void stageChangedFiles(const QList<ChangedFile>& files, Done done = {});
    void unstageChangedFiles(const QList<ChangedFile>& files, Done done = {});
    void commit(const QString& message, Done done = {});
    void push(Done done = {});
    void pull(Done done = {});
    void fetch(Done done = {});
    // A name starting with "-" is refused; a name that is no branch makes git fail without touching
    // any file.
    void checkout(const QString& branch, Done done = {});

    // One git run in `directory` on a worker. With credentials, the stored user name and token reach
    // git through the child's environment and the askpass program.
    void runGitAsync(const QString& directory, const QStringList& arguments, bool useCredentials,
                     const std::optional<QString>& askpassBaseDir, std::function<void(const RunResult&)> done);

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
        std::optional<GitStatusSnapshot> snapshot;
        QStringList watchPaths;
        qint64 elapsedMs = 0;
    };

    void startStatusRun(const QString& path);
    void applyStatus(const QString& capturedPath, const StatusReading& reading, quint64 run);
    void resetStatus();
    void setPresence(GitRepoPresence value);
    void setProgress(const GitRepoProgress& value);
    void setOperationStatus(const GitOperationStatus& value);
    void watch(const QStringList& paths);
    void scheduleSafetyPoll();
    void onRepositoryChanged();
    // Reports a push, pull, fetch, commit or checkout as running; false, reporting nothing, while
    // another of them still runs (a second click on Push must not start a second push).
    bool beginReportedOperation(GitOperationStatus::Kind kind);
    void endReportedOperation(GitOperationStatus::Kind kind, const RunResult& result);
    void setBranch(const QString& value);
    void setAhead(qint64 value);
    void setBehind(qint64 value);
    void setChangedCount(qint64 value);
    void setErrorMessage(const std::optional<QString>& value);

    // The common frame of an operation: the selected repository, its grant held while `body` runs,
    // then a refresh and `done`.
    using Body = std::function<void(const QString& repoPath, Done finished)>;
    void runOperation(Body body, Done done);
    void runEach(const QString& repoPath, const QStringList& prefix, const QStringList& paths, Done finished);
    // One run per path (the guard: a repository and at least one path), then a refresh.
    void runOnPaths(const QStringList& prefix, const QStringList& paths, Done done);
    void runRemote(const QString& verb, Done done);
    void postToMain(std::function<void()> work);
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
    QTimer* m_operationClearTimer = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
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

    QList<RepoEntry> m_repos;
    bool m_reposListing = false;
    bool m_reposListAgain = false;

    QString m_branch;
    qint64 m_ahead = 0;
    qint64 m_behind = 0;
    qint64 m_changedCount = 0;
    std::optional<QString> m_errorMessage;
    GitRepoPresence m_presence = GitRepoPresence::unselected;
    GitRepoProgress m_progress;
    GitOperationStatus m_operation;
};

// The four status queries of one repository, run one after another in `directory`, and what its git
// folder says is in progress.
GitStatusSnapshot readStatusSnapshot(const QString& gitPath, const QString& directory,
                                     std::chrono::milliseconds timeout = kQueryTimeout);

} // namespace tessarine::widgets::git
