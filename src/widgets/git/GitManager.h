#pragma once

#include "widgets/git/GitOutput.h"
#include "widgets/git/GitRunner.h"
#include "widgets/git/GitScope.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

class QTimer;

namespace tessarine::settings {
class WidgetSettingsStore;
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
    // The 5 s poll and the first refresh; tests that drive refresh() themselves turn it off.
    bool startPolling = true;
    std::chrono::milliseconds queryTimeout = kQueryTimeout;
    std::chrono::milliseconds operationTimeout = kOperationTimeout;
};

// The git widget's state: the selected repository's branch, its commits ahead of and behind its
// upstream, the number of changed paths, and a short message for the views. A 5 s poll keeps it fresh
// (four read-only git queries on a worker); the operations stage, commit, push, pull, fetch and check
// out in the selected repository and refresh afterwards. The program creates the shared instance at
// launch, so the poll runs whether or not the widget is on the strip.
class GitManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString branch READ branch NOTIFY branchChanged)
    Q_PROPERTY(qint64 ahead READ ahead NOTIFY aheadChanged)
    Q_PROPERTY(qint64 behind READ behind NOTIFY behindChanged)
    Q_PROPERTY(qint64 changedCount READ changedCount NOTIFY changedCountChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    static constexpr int kPollIntervalMs = 5000;

    using OpenUrl = GitManagerOptions::OpenUrl;
    using LaunchApp = GitManagerOptions::LaunchApp;
    using Options = GitManagerOptions;
    // What a background git run of an operation gives back.
    struct RunResult {
        bool succeeded = false;
        // git's error output ("" when git could not be started or it was not UTF-8).
        QString standardError;
    };
    using Done = std::function<void()>;

    explicit GitManager(settings::WidgetSettingsStore& store, Options options = {}, QObject* parent = nullptr);
    // Waits for the git runs it started.
    ~GitManager() override;

    static GitManager& shared();

    settings::WidgetSettingsStore& store() const { return m_store; }

    QString branch() const { return m_branch; }
    qint64 ahead() const { return m_ahead; }
    qint64 behind() const { return m_behind; }
    qint64 changedCount() const { return m_changedCount; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    QTimer* refreshTimer() const { return m_refreshTimer; }
    std::optional<QString> gitPath();

    // Re-reads the selection: resets the status with a message when no repository can be read,
    // otherwise starts a status run on a worker and returns at once.
    void refresh();
    // Whether a status run has started and not landed yet.
    bool isStatusRunInFlight() const { return m_statusRunsInFlight > 0; }

    // The selected repository's folder, when the stored path exists and holds ".git". A relative path
    // is taken from the home folder; a folder whose name ends in ".git" stands for its parent.
    std::optional<QString> selectedRepoURL() const;

    // The repositories under the watched folders. Meeting the selected repository stores a fresh
    // bookmark for it.
    QList<RepoEntry> listRepos();
    QList<RepoEntry> availableRepos() { return listRepos(); }
    // The changed files and the local branches of a repository, read at once (the caller waits).
    QList<ChangedFile> changedFiles(const QString& repoPath);
    QStringList branchNames(const QString& repoPath);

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
    // A status run has ended; `applied` is false when the selection had moved on meanwhile, or when
    // a run started after it has already been applied (its reading is older than what is shown).
    void statusRunFinished(bool applied);

private:
    void applyStatus(const QString& capturedPath, const std::optional<GitStatusSnapshot>& snapshot, quint64 run);
    void resetStatus();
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

    settings::WidgetSettingsStore& m_store;
    Options m_options;
    std::optional<std::optional<QString>> m_gitPath;
    QThreadPool m_pool;
    QTimer* m_refreshTimer = nullptr;
    // Status runs overlap (the poll, each operation's refresh) and may land out of order: each is
    // numbered as it starts, and one that lands after a later one was applied is dropped.
    quint64 m_statusRunsStarted = 0;
    quint64 m_statusRunApplied = 0;
    int m_statusRunsInFlight = 0;

    QString m_branch;
    qint64 m_ahead = 0;
    qint64 m_behind = 0;
    qint64 m_changedCount = 0;
    std::optional<QString> m_errorMessage;
};

// The four status queries of one repository, run one after another in `directory`.
GitStatusSnapshot readStatusSnapshot(const QString& gitPath, const QString& directory,
                                     std::chrono::milliseconds timeout = kQueryTimeout);

} // namespace tessarine::widgets::git
