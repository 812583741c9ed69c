// The operations of the git manager: every git run that changes the repository or talks to its
// remote, each off the main thread, inside the repository's grant, followed by a status refresh.

#include "widgets/git/GitAskpass.h"
#include "widgets/git/GitManager.h"

#include "platform/log/LogCategories.h"
#include "platform/process/ProcessRunner.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/git/GitSettings.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace tessarine::widgets::git {

using platform::lcGit;

namespace {

const QString kDefaultPath = QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin");

QString loginHome()
{
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir);
    return QStringLiteral("/");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString shown(const QProcessEnvironment& environment, const QString& name)
{
    return environment.contains(name) ? environment.value(name) : QStringLiteral("<nil>");
}

struct Credentials {
    QString username;
    QString token;
};

struct AskpassPlaces {
    QString programDir;
    std::function<std::optional<QString>()> scriptFolder;
};

// The child's environment: the program's own, HOME and PATH always set, and for credentialed runs
// no terminal prompt plus, with both a user name and a token, the askpass program and the
// credentials. The credentials live in this environment only, never in the program's own.
QProcessEnvironment runEnvironment(bool useCredentials, const Credentials& credentials,
                                   const std::optional<QString>& askpassBaseDir, const AskpassPlaces& places)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), environment.contains(QStringLiteral("HOME"))
                                                   ? environment.value(QStringLiteral("HOME"))
                                                   : loginHome());
    environment.insert(QStringLiteral("PATH"), environment.contains(QStringLiteral("PATH"))
                                                   ? environment.value(QStringLiteral("PATH"))
                                                   : kDefaultPath);
    if (!useCredentials)
        return environment;

    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    // git's prompts and errors in its own words: the askpass program tells a user name prompt from a
    // password prompt, and a failed push from one that needed credentials, by those words.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    if (!credentials.username.isEmpty() && !credentials.token.isEmpty()) {
        std::optional<QString> askpass = findBundledAskpassHelper(places.programDir);
        if (!askpass && askpassBaseDir) {
            // The fallback script never goes into the repository: it lives in a private folder.
            const std::optional<QString> folder = places.scriptFolder ? places.scriptFolder() : std::nullopt;
            askpass = folder ? prepareAskpassScript(*folder) : std::nullopt;
            if (!askpass)
                qCWarning(lcGit, "ASKPASS: failed to prepare askpass script in repo: %s", qUtf8Printable(*askpassBaseDir));
        }
        if (askpass) {
            environment.insert(QStringLiteral("GIT_ASKPASS"), *askpass);
            environment.insert(QStringLiteral("GIT_USERNAME"), credentials.username);
            environment.insert(QStringLiteral("GIT_TOKEN"), credentials.token);
            environment.insert(QStringLiteral("ASKPASS_USERNAME"), credentials.username);
            environment.insert(QStringLiteral("ASKPASS_PASSWORD"), credentials.token);
        }
    }

    const QString askpassPath = environment.value(QStringLiteral("GIT_ASKPASS"));
    const bool askpassExists = !askpassPath.isEmpty() && QFileInfo(askpassPath).isFile();
    const bool usernameSet = !environment.value(QStringLiteral("GIT_USERNAME")).isEmpty();
    const qsizetype tokenLength = environment.value(QStringLiteral("GIT_TOKEN")).size();
    qCInfo(lcGit, "ASKPASS: selected helper=%s", qUtf8Printable(shown(environment, QStringLiteral("GIT_ASKPASS"))));
    qCWarning(lcGit, "env check: GIT_TERMINAL_PROMPT=%s",
              qUtf8Printable(shown(environment, QStringLiteral("GIT_TERMINAL_PROMPT"))));
    qCWarning(lcGit, "env check: GIT_ASKPASS=%s exists=%s", qUtf8Printable(shown(environment, QStringLiteral("GIT_ASKPASS"))),
              qUtf8Printable(boolText(askpassExists)));
    qCWarning(lcGit, "env check: GIT_USERNAME set=%s", qUtf8Printable(boolText(usernameSet)));
    qCWarning(lcGit, "env check: GIT_TOKEN length=%ld", long(tokenLength));
    if (usernameSet && tokenLength > 0 && !environment.contains(QStringLiteral("GIT_ASKPASS")))
        qCWarning(lcGit, "env check: credentials present but no GIT_ASKPASS path; askpass script may have failed to create");
    qCWarning(lcGit, "pre-run env: ASKPASS=%s exists=%s USERNAME_SET=%s TOKEN_LEN=%ld",
              qUtf8Printable(shown(environment, QStringLiteral("GIT_ASKPASS"))), qUtf8Printable(boolText(askpassExists)),
              qUtf8Printable(boolText(usernameSet)), long(tokenLength));
    return environment;
}

QString decodedOrEmpty(const QByteArray& bytes)
{
    return decodeUtf8(bytes).value_or(QString());
}

// The first characters of a text, for a log line.
QString head(const QString& text, qsizetype length)
{
    return maskUrlUserInfo(text.left(length));
}

} // namespace

void GitManager::runGitAsync(const QString& directory, const QStringList& arguments, bool useCredentials,
                             const std::optional<QString>& askpassBaseDir, std::function<void(const RunResult&)> done)
{
    const std::optional<QString> git = gitPath();
    if (!git) {
        qCWarning(lcGit, "runGitAsync: git binary not found");
        if (done)
            done(RunResult{false, QString(), QString(), QStringLiteral("git was not found")});
        return;
    }
    const Credentials credentials{gitSettings::username.get(m_store), m_store.gitToken()};
    qCWarning(lcGit, "store snapshot before capture: usernameSet=%s tokenLen=%ld",
              qUtf8Printable(boolText(!credentials.username.isEmpty())), long(credentials.token.size()));
    const AskpassPlaces places{m_options.askpassProgramDir, m_options.askpassScriptFolder};
    const auto timeout = m_options.operationTimeout;

    m_pool.start([this, git = *git, directory, arguments, useCredentials, askpassBaseDir, credentials, places, timeout,
                  done = std::move(done)] {
        platform::ProcessRequest request;
        request.program = git;
        request.arguments = arguments;
        request.workingDirectory = directory;
        request.environment = runEnvironment(useCredentials, credentials, askpassBaseDir, places);
        request.timeout = timeout;

        const QString joined = maskUrlUserInfo(arguments.join(u' '));
        qCDebug(lcGit, "runGitAsync: launching git %s in %s", qUtf8Printable(joined), qUtf8Printable(directory));
        const platform::ProcessResult result = platform::ProcessRunner::run(request);

        RunResult outcome;
        if (!result.started) {
            qCWarning(lcGit, "runGitAsync: git %s error=%s", qUtf8Printable(joined), qUtf8Printable(result.errorString));
            outcome.failure = QStringLiteral("git could not be started: ") + result.errorString;
        } else {
            const QString standardOutput = decodedOrEmpty(result.standardOutput);
            outcome.standardOutput = standardOutput;
            outcome.standardError = decodedOrEmpty(result.standardError);
            outcome.succeeded = result.succeeded();
            if (!outcome.succeeded) {
                const int status = result.timedOut ? -1 : result.exitCode;
                if (result.timedOut) {
                    qCWarning(lcGit, "runGitAsync: git %s timed out and was stopped", qUtf8Printable(joined));
                    outcome.failure = QStringLiteral("git did not finish in time and was stopped");
                }
                qCWarning(lcGit, "runGitAsync: git %s exit=%d stderr=%s stdout=%s", qUtf8Printable(joined), status,
                          qUtf8Printable(head(outcome.standardError, 500)), qUtf8Printable(head(standardOutput, 200)));
            } else if (!standardOutput.isEmpty() || !outcome.standardError.isEmpty()) {
                qCDebug(lcGit, "runGitAsync: git %s stdout=%s stderr=%s", qUtf8Printable(joined),
                        qUtf8Printable(head(standardOutput, 200)), qUtf8Printable(head(outcome.standardError, 200)));
            }
        }
        postToMain([done, outcome] {
            if (done)
                done(outcome);
        });
    });
}

// ---- Operations ---------------------------------------------------------------------------------

void GitManager::runOperation(Body body, Done done)
{
    const std::optional<QString> repo = selectedRepoURL();
    if (!repo) {
        if (done)
            done();
        return;
    }
    // The grant stays open until the body's last git run is over.
    auto scope = std::make_shared<GitScope>(GitScope::open(*repo, gitSettings::selectedRepoBookmark.get(m_store),
                                                           gitSettings::watchedFolderBookmarks.get(m_store), ScopeLogging::silent));
    QPointer<GitManager> self(this);
    body(*repo, [self, scope, done]() mutable {
        scope.reset();
        if (self)
            self->refresh();
        if (done)
            done();
    });
}

void GitManager::runEach(const QString& repoPath, const QStringList& prefix, const QStringList& paths, Done finished)
{
    if (paths.isEmpty()) {
        finished();
        return;
    }
    // One run per path, each awaited before the next; a failure does not stop the others.
    QPointer<GitManager> self(this);
    runGitAsync(repoPath, prefix + QStringList{paths.first()}, false, std::nullopt,
                [self, repoPath, prefix, rest = paths.mid(1), finished](const RunResult&) {
                    if (self)
                        self->runEach(repoPath, prefix, rest, finished);
                    else
                        finished();
                });
}

void GitManager::stageAll(Done done)
{
    runOperation(
        [this](const QString& repo, Done finished) {
            runGitAsync(repo, {QStringLiteral("add"), QStringLiteral("-A")}, false, std::nullopt,
                        [finished](const RunResult&) { finished(); });
        },
        std::move(done));
}

namespace {

const QStringList kStageArguments{QStringLiteral("add"), QStringLiteral("--")};
const QStringList kUnstageArguments{QStringLiteral("reset"), QStringLiteral("HEAD"), QStringLiteral("--")};

QStringList gitPathsOf(const QList<ChangedFile>& files)
{
    QStringList paths;
    for (const ChangedFile& file : files)
        paths.append(file.gitPaths);
    return paths;
}

} // namespace

void GitManager::runOnPaths(const QStringList& prefix, const QStringList& paths, Done done)
{
    if (!selectedRepoURL() || paths.isEmpty()) {
        if (done)
            done();
        return;
    }
    runOperation([this, prefix, paths](const QString& repo, Done finished) { runEach(repo, prefix, paths, finished); },
                 std::move(done));
}

void GitManager::stageFiles(const QStringList& paths, Done done)
{
    runOnPaths(kStageArguments, expandRenamedPaths(paths), std::move(done));
}

void GitManager::unstageFiles(const QStringList& paths, Done done)
{
    runOnPaths(kUnstageArguments, expandRenamedPaths(paths), std::move(done));
}

void GitManager::stageChangedFiles(const QList<ChangedFile>& files, Done done)
{
    runOnPaths(kStageArguments, gitPathsOf(files), std::move(done));
}

void GitManager::unstageChangedFiles(const QList<ChangedFile>& files, Done done)
{
    runOnPaths(kUnstageArguments, gitPathsOf(files), std::move(done));
}

void GitManager::commit(const QString& message, Done done)
{
    if (!selectedRepoURL() || isBlankCommitMessage(message)) {
        if (done)
            done();
        return;
    }
    if (!beginReportedOperation(GitOperationStatus::Kind::commit)) {
        if (done)
            done();
        return;
    }
    runOperation(
        [this, message](const QString& repo, Done finished) {
            QPointer<GitManager> self(this);
            runGitAsync(repo, {QStringLiteral("commit"), QStringLiteral("-m"), message}, false, std::nullopt,
                        [self, finished](const RunResult& result) {
                            if (self)
                                self->endReportedOperation(GitOperationStatus::Kind::commit, result);
                            finished();
                        });
        },
        std::move(done));
}

void GitManager::checkout(const QString& branch, Done done)
{
    if (!selectedRepoURL() || branch.isEmpty() || branch.startsWith(u'-')) {
        if (branch.startsWith(u'-'))
            qCWarning(lcGit, "checkout: refused a branch name that starts with \"-\"");
        if (done)
            done();
        return;
    }
    if (!beginReportedOperation(GitOperationStatus::Kind::checkout)) {
        if (done)
            done();
        return;
    }
    runOperation(
        [this, branch](const QString& repo, Done finished) {
            QPointer<GitManager> self(this);
            runGitAsync(repo, {QStringLiteral("checkout"), branch, QStringLiteral("--")}, false, std::nullopt,
                        [self, finished](const RunResult& result) {
                            if (self)
                                self->endReportedOperation(GitOperationStatus::Kind::checkout, result);
                            finished();
                        });
        },
        std::move(done));
}

void GitManager::push(Done done)
{
    runRemote(QStringLiteral("push"), std::move(done));
}

void GitManager::pull(Done done)
{
    runRemote(QStringLiteral("pull"), std::move(done));
}

void GitManager::fetch(Done done)
{
    runRemote(QStringLiteral("fetch"), std::move(done));
}

namespace {

GitOperationStatus::Kind kindOfVerb(const QString& verb)
{
    if (verb == QStringLiteral("push"))
        return GitOperationStatus::Kind::push;
    if (verb == QStringLiteral("pull"))
        return GitOperationStatus::Kind::pull;
    return GitOperationStatus::Kind::fetch;
}

} // namespace

bool GitManager::beginReportedOperation(GitOperationStatus::Kind kind)
{
    if (m_operation.phase == GitOperationStatus::Phase::running) {
        const GitOperationStatus refused{kind, GitOperationStatus::Phase::running, QString()};
        qCInfo(lcGit, "an operation is still running; %s ignored", qUtf8Printable(refused.text()));
        return false;
    }
    setOperationStatus({kind, GitOperationStatus::Phase::running, QString()});
    return true;
}

void GitManager::endReportedOperation(GitOperationStatus::Kind kind, const RunResult& result)
{
    if (result.succeeded) {
        setOperationStatus({kind, GitOperationStatus::Phase::succeeded, QString()});
        return;
    }
    QString detail = result.failure;
    if (detail.isEmpty())
        detail = firstErrorLine(result.standardError);
    // "nothing to commit" and its kin go to standard output.
    if (detail.isEmpty())
        detail = firstErrorLine(result.standardOutput);
    const GitOperationStatus failed{kind, GitOperationStatus::Phase::failed, detail};
    setOperationStatus(failed);
    if (m_options.messages)
        m_options.messages->show(failed.text(), QStringLiteral("git"), 8);
}

void GitManager::runRemote(const QString& verb, Done done)
{
    const bool reports = verb != QStringLiteral("fetch");
    const std::optional<QString> repo = selectedRepoURL();
    if (!repo) {
        if (reports)
            qCWarning(lcGit, "%s: no repoPath", qUtf8Printable(verb));
        if (done)
            done();
        return;
    }
    const GitOperationStatus::Kind kind = kindOfVerb(verb);
    if (!beginReportedOperation(kind)) {
        if (done)
            done();
        return;
    }
    if (reports)
        qCInfo(lcGit, "%s: repo=%s ahead=%lld behind=%lld changedCount=%lld", qUtf8Printable(verb), qUtf8Printable(*repo),
               m_ahead, m_behind, m_changedCount);
    runOperation(
        [this, verb, kind, reports](const QString& repoPath, Done finished) {
            const QStringList arguments{QStringLiteral("-c"), QStringLiteral("credential.helper="), verb};
            qCInfo(lcGit, "exec git args= %s in: %s", qUtf8Printable(arguments.join(u' ')), qUtf8Printable(repoPath));
            QPointer<GitManager> self(this);
            runGitAsync(repoPath, arguments, true, repoPath,
                        [self, verb, kind, reports, repoPath, finished](const RunResult& result) {
                            if (self)
                                self->endReportedOperation(kind, result);
                            if (reports && self) {
                                if (result.succeeded) {
                                    qCInfo(lcGit, "%s: success", qUtf8Printable(verb));
                                } else if (isCredentialPromptFailure(result.standardError)) {
                                    qCInfo(lcGit, "%s: credential prompt needed, opening in Fork", qUtf8Printable(verb));
                                    self->openInWorkspace(repoPath, repoPath);
                                } else {
                                    qCInfo(lcGit, "%s: failed stderr=%s", qUtf8Printable(verb),
                                           qUtf8Printable(head(result.standardError, 200)));
                                }
                            }
                            finished();
                        });
        },
        std::move(done));
}

} // namespace tessarine::widgets::git
