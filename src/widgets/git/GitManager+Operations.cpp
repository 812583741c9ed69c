// The operations of the git manager: every git run that changes the repository or talks to its
// remote, each off the main thread, inside the repository's grant, followed by a status refresh.

#include "widgets/git/GitAskpass.h"
#include "widgets/git/GitManager.h"

#include "platform/log/LogCategories.h"
#include "platform/process/OutputText.h"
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

// Used only when the program's own environment has no PATH; the folders are searched from left to
// right.
const QString kDefaultPath = QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin");

// Asks the user database for the home folder of the real user id, and gives "/" when there is no
// entry, so the child never goes without a HOME. The text is copied at once because getpwuid's
// storage may be overwritten by a later call.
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

// Tells an unset variable from an empty one in the log: unset shows as "<nil>", while one set to
// nothing shows as an empty text.
QString shown(const QProcessEnvironment& environment, const QString& name)
{
    return environment.contains(name) ? environment.value(name) : QStringLiteral("<nil>");
}

// Both fields are needed: with either one empty, runEnvironment sets up no askpass program and
// passes neither on.
struct Credentials {
    QString username;
    QString token;
};

// Where the askpass program may come from, copied out of the options so that the worker thread
// need not read them. An empty scriptFolder function means there is no fallback script.
struct AskpassPlaces {
    QString programDir;
    std::function<std::optional<QString>()> scriptFolder;
};

// The child's environment: the program's own, HOME and PATH always set, and for credentialed runs
// no terminal prompt plus, with both a user name and a token, the askpass program and the
// credentials. The credentials live in this environment only, never in the program's own.
QProcessEnvironment runEnvironment(bool useCredentials, const Credentials& credentials,
                                   const std::optional<QString>& askpassBaseDir, const AskpassPlaces& places,
                                   bool literalPaths)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A file's name is the file: "*.txt" staged alone must not stage every text file.
    if (literalPaths)
        environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1"));
    // Only an absent HOME or PATH is filled in; one that is set, even to nothing, goes to the
    // child as it is.
    environment.insert(QStringLiteral("HOME"), environment.contains(QStringLiteral("HOME"))
                                                   ? environment.value(QStringLiteral("HOME"))
                                                   : loginHome());
    environment.insert(QStringLiteral("PATH"), environment.contains(QStringLiteral("PATH"))
                                                   ? environment.value(QStringLiteral("PATH"))
                                                   : kDefaultPath);
    // Runs without credentials stop here: they keep the user's own language and prompt settings,
    // and skip the environment log below.
    if (!useCredentials)
        return environment;

    // With prompts on the terminal turned off, git fails when nothing else can answer it, instead
    // of waiting for input that nobody would type.
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    // git's prompts and errors in its own words: the askpass program tells a user name prompt from a
    // password prompt, and a failed push from one that needed credentials, by those words.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    if (!credentials.username.isEmpty() && !credentials.token.isEmpty()) {
        std::optional<QString> askpass = findBundledAskpassHelper(places.programDir);
        // askpassBaseDir serves as a switch and as the name in the warning; no path is built from
        // it. Without it, a missing bundled program leaves the run with whatever GIT_ASKPASS it
        // inherited.
        if (!askpass && askpassBaseDir) {
            // The fallback script never goes into the repository: it lives in a private folder.
            const std::optional<QString> folder = places.scriptFolder ? places.scriptFolder() : std::nullopt;
            askpass = folder ? prepareAskpassScript(*folder) : std::nullopt;
            if (!askpass)
                qCWarning(lcGit, "ASKPASS: failed to prepare askpass script in repo: %s",
                          qUtf8Printable(*askpassBaseDir));
        }
        // The credentials are added only together with a program that can pass them on. The
        // fallback script reads the GIT_ pair; the ASKPASS_ pair carries the same two values under
        // other names.
        if (askpass) {
            environment.insert(QStringLiteral("GIT_ASKPASS"), *askpass);
            environment.insert(QStringLiteral("GIT_USERNAME"), credentials.username);
            environment.insert(QStringLiteral("GIT_TOKEN"), credentials.token);
            environment.insert(QStringLiteral("ASKPASS_USERNAME"), credentials.username);
            environment.insert(QStringLiteral("ASKPASS_PASSWORD"), credentials.token);
        }
    }

    // These values are read back from the finished environment, so the log shows what the child
    // will get, inherited variables included. Of the token only the length may be logged.
    const QString askpassPath = environment.value(QStringLiteral("GIT_ASKPASS"));
    const bool askpassExists = !askpassPath.isEmpty() && QFileInfo(askpassPath).isFile();
    const bool usernameSet = !environment.value(QStringLiteral("GIT_USERNAME")).isEmpty();
    const qsizetype tokenLength = environment.value(QStringLiteral("GIT_TOKEN")).size();
    qCInfo(lcGit, "ASKPASS: selected helper=%s", qUtf8Printable(shown(environment, QStringLiteral("GIT_ASKPASS"))));
    qCWarning(lcGit, "env check: GIT_TERMINAL_PROMPT=%s",
              qUtf8Printable(shown(environment, QStringLiteral("GIT_TERMINAL_PROMPT"))));
    qCWarning(lcGit, "env check: GIT_ASKPASS=%s exists=%s",
              qUtf8Printable(shown(environment, QStringLiteral("GIT_ASKPASS"))),
              qUtf8Printable(boolText(askpassExists)));
    qCWarning(lcGit, "env check: GIT_USERNAME set=%s", qUtf8Printable(boolText(usernameSet)));
    qCWarning(lcGit, "env check: GIT_TOKEN length=%ld", long(tokenLength));
    if (usernameSet && tokenLength > 0 && !environment.contains(QStringLiteral("GIT_ASKPASS")))
        qCWarning(lcGit,
                  "env check: credentials present but no GIT_ASKPASS path; askpass script may have failed to create");
    qCWarning(lcGit, "pre-run env: ASKPASS=%s exists=%s USERNAME_SET=%s TOKEN_LEN=%ld",
              qUtf8Printable(shown(environment, QStringLiteral("GIT_ASKPASS"))),
              qUtf8Printable(boolText(askpassExists)), qUtf8Printable(boolText(usernameSet)), long(tokenLength));
    return environment;
}

// git's and its hooks' words as a person reads them: colour codes and other terminal controls out.
QString shownText(const QByteArray& bytes)
{
    return platform::outputText(bytes);
}

// The first characters of a text, for a log line.
QString head(const QString& text, qsizetype length)
{
    return maskUrlUserInfo(text.left(length));
}

} // namespace

// Takes what the run needs from the settings, starts git on a pool thread and brings the result
// back to the main thread. When git is missing or the program is quitting, done is called before
// this returns, so callers must have their own state ready before they call. On each path done is
// called once at most, and a run that fails still reaches it.
void GitManager::runGitAsync(const QString& directory, const QStringList& arguments, bool useCredentials,
                             const std::optional<QString>& askpassBaseDir, std::function<void(const RunResult&)> done,
                             const std::optional<QByteArray>& input, std::shared_ptr<platform::ProcessCancel> cancel)
{
    const std::optional<QString> git = gitPath();
    if (!git) {
        qCWarning(lcGit, "runGitAsync: git binary not found");
        if (done)
            done(RunResult{false, QString(), QString(), QStringLiteral("git was not found"), false});
        return;
    }
    // Quitting is reported as cancelled rather than failed, so EachResult::add and
    // endReportedOperation raise no error for it.
    if (m_shutDown) {
        if (done)
            done(RunResult{false, QString(), QString(), QStringLiteral("the program is quitting"), true});
        return;
    }
    // Settings, options and credentials are read here, on the caller's thread, and travel as
    // copies. The worker does not touch the store, and a setting changed during the run takes
    // effect with the next one.
    const Credentials credentials{gitSettings::username.get(m_store), m_store.gitToken()};
    qCWarning(lcGit, "store snapshot before capture: usernameSet=%s tokenLen=%ld",
              qUtf8Printable(boolText(!credentials.username.isEmpty())), long(credentials.token.size()));
    const AskpassPlaces places{m_options.askpassProgramDir, m_options.askpassScriptFolder};
    const auto timeout = m_options.operationTimeout;
    const std::optional<QByteArray> repoBookmark = gitSettings::selectedRepoBookmark.get(m_store);
    const QByteArrayList folderBookmarks = gitSettings::watchedFolderBookmarks.get(m_store);
    // Every run can be ended: by its operation's Cancel, or by the program quitting.
    if (cancel) {
        // A cancel handed in belongs to an operation and may already be in the list, so it is
        // added only when absent.
        if (std::find(m_cancels.begin(), m_cancels.end(), cancel) == m_cancels.end())
            m_cancels.push_back(cancel);
    } else {
        cancel = trackedCancel();
    }
    // Paths handed over one by one are taken literally.
    const bool literalPaths =
        arguments.contains(QStringLiteral("--")) || arguments.contains(QStringLiteral("--pathspec-file-nul"));

    // The job owns copies of its data but reaches postToMain through this, so the manager must
    // outlive every job in the pool.
    m_pool.start([this, git = *git, directory, arguments, useCredentials, askpassBaseDir, credentials, places, timeout,
                  input, cancel, repoBookmark, folderBookmarks, literalPaths, done = std::move(done)] {
        platform::ProcessRequest request;
        request.program = git;
        request.arguments = arguments;
        request.workingDirectory = directory;
        request.environment = runEnvironment(useCredentials, credentials, askpassBaseDir, places, literalPaths);
        request.timeout = timeout;
        request.standardInput = input;
        request.cancel = cancel;

        // Masked text for the log lines only; git itself gets the arguments unchanged.
        const QString joined = maskUrlUserInfo(arguments.join(u' '));
        qCDebug(lcGit, "runGitAsync: launching git %s in %s", qUtf8Printable(joined), qUtf8Printable(directory));
        platform::ProcessResult result;
        // Resolving the grant looks at the disk: here, never on the GUI thread.
        withSecurityScopedAccess(directory, repoBookmark, folderBookmarks, ScopeLogging::silent,
                                 [&](const QString&) { result = platform::ProcessRunner::run(request); });

        RunResult outcome;
        outcome.cancelled = result.cancelled;
        // Cancelled is tested first: a run stopped early may not have started or may have ended
        // badly, and neither should then count as an error.
        if (result.cancelled) {
            qCInfo(lcGit, "runGitAsync: git %s was cancelled", qUtf8Printable(joined));
            outcome.failure = QStringLiteral("cancelled");
            outcome.standardError = shownText(result.standardError);
        } else if (!result.started) {
            qCWarning(lcGit, "runGitAsync: git %s error=%s", qUtf8Printable(joined),
                      qUtf8Printable(result.errorString));
            outcome.failure = QStringLiteral("git could not be started: ") + result.errorString;
        } else {
            const QString standardOutput = shownText(result.standardOutput);
            outcome.standardOutput = standardOutput;
            outcome.standardError = shownText(result.standardError);
            outcome.succeeded = result.succeeded();
            if (!outcome.succeeded) {
                // A run that timed out has no exit code of its own to show, so the log gets -1.
                // When git merely exits with an error, failure stays empty, and callers take the
                // reason from git's output: exit code 1 with "fatal: ..." leaves only
                // standardError to go by.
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
        // The cancel is released on the main thread, where the result is delivered, and before
        // done, which may start the next run at once.
        postToMain([this, done, outcome, cancel] {
            releaseCancel(cancel);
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
    QPointer<GitManager> self(this);
    // The body must call the callback it is given when its work has ended, or neither the refresh
    // nor done will happen. The refresh is asked for first, and done is called even when the
    // manager has gone in the meantime.
    body(*repo, [self, done]() {
        if (self)
            self->refresh();
        if (done)
            done();
    });
}

// Works through the list by calling itself from each run's callback with the remaining paths. For
// [a, b] it runs a, then calls itself with [b], then with an empty list, which calls finished; the
// refresh in runOperation thus comes once, after the last path. The shared result gathers the
// failures along the way, and finished must be callable, as it is not checked.
void GitManager::runEach(const QString& repoPath, const QStringList& prefix, const QList<QByteArray>& paths,
                         std::shared_ptr<EachResult> result, Done finished)
{
    if (paths.isEmpty()) {
        finished();
        return;
    }
    // One run per path, each awaited before the next; a failure does not stop the others. A name
    // that is not UTF-8 cannot travel in an argument list as it is: git reads it from standard input,
    // byte for byte.
    const QByteArray& path = paths.first();
    // A name holding the byte E9 alone, as in a Latin-1 "café", is not valid UTF-8 and gives no
    // text here. It takes the second branch, which sends the raw bytes and a closing NUL to git's
    // standard input.
    const std::optional<QString> text = decodeUtf8(path);
    QStringList arguments = prefix;
    std::optional<QByteArray> input;
    if (text && !text->contains(QChar(0))) {
        arguments.append(*text);
    } else {
        // Git takes whatever follows "--" for a path, so it has to go before the two options are
        // appended; otherwise they would be looked up as file names.
        arguments.removeAll(QStringLiteral("--"));
        arguments << QStringLiteral("--pathspec-from-file=-") << QStringLiteral("--pathspec-file-nul");
        input = path + '\0';
    }
    QPointer<GitManager> self(this);
    runGitAsync(
        repoPath, arguments, false, std::nullopt,
        [self, repoPath, prefix, rest = paths.mid(1), result, finished](const RunResult& run) {
            // The result is noted even when the manager has gone; the remaining paths are then
            // skipped, but finished still runs.
            result->add(run);
            if (self)
                self->runEach(repoPath, prefix, rest, result, finished);
            else
                finished();
        },
        input);
}

// Gathers one run's outcome. Successes and cancelled runs add nothing, while a failed run leaves
// at least one entry in failures, so an empty list means that no run failed. Repeated reasons are
// kept once: ten files refused over the same locked index give one line, not ten.
void GitManager::EachResult::add(const RunResult& run)
{
    if (run.succeeded || run.cancelled)
        return;
    // The run's own failure text comes first, then git's first error line, then a fixed phrase, so
    // that the reason is never empty.
    QString why = run.failure.isEmpty() ? firstErrorLine(run.standardError) : run.failure;
    if (why.isEmpty())
        why = QStringLiteral("git refused it");
    if (!failures.contains(why))
        failures.append(why);
    const QString printed = run.standardError.trimmed();
    if (!printed.isEmpty() && !outputs.contains(printed))
        outputs.append(printed);
}

void GitManager::stageAll(Done done)
{
    stageAll(saidOnTheStrip(std::move(done)));
}

// The list holds one empty path because an empty list would count as nothing to do and end at the
// first check in runOnPaths.
void GitManager::stageAll(Staged done)
{
    runOnPaths(GitOperationStatus::Kind::stage, {QStringLiteral("add"), QStringLiteral("-A")}, {QByteArray()},
               std::move(done));
}

// Turns a plain callback into one that takes a failure: the failure goes to the message strip, if
// there is one, and done is called either way. The manager is held weakly, as the answer may come
// after it has gone.
GitManager::Staged GitManager::saidOnTheStrip(Done done)
{
    QPointer<GitManager> self(this);
    return [self, done = std::move(done)](const std::optional<GitOperationStatus>& failure) {
        if (failure && self && self->m_options.messages)
            self->m_options.messages->show(failure->text(), QStringLiteral("git"), 8);
        if (done)
            done();
    };
}

namespace {

// The "--" does two jobs: a file called "-n" is taken as a path and not as an option, and
// runGitAsync, on seeing it, turns on literal path matching. Dropping it would let a file named
// "*.txt" stage every text file.
const QStringList kStageArguments{QStringLiteral("add"), QStringLiteral("--")};
const QStringList kUnstageArguments{QStringLiteral("reset"), QStringLiteral("HEAD"), QStringLiteral("--")};

// The names stay bytes all the way, so one that is not UTF-8 reaches runEach unharmed. The
// variants that take a QStringList start from text and cannot promise that.
QList<QByteArray> gitPathsOf(const QList<ChangedFile>& files)
{
    QList<QByteArray> paths;
    for (const ChangedFile& file : files)
        paths.append(file.gitPaths);
    return paths;
}

QList<QByteArray> utf8Paths(const QStringList& paths)
{
    QList<QByteArray> bytes;
    bytes.reserve(paths.size());
    for (const QString& path : paths)
        bytes.append(path.toUtf8());
    return bytes;
}

// How the views name an operation that stands in another's way.
QString stillRunning(GitOperationStatus::Kind kind)
{
    switch (kind) {
    case GitOperationStatus::Kind::push:
        return QStringLiteral("A push is still running");
    case GitOperationStatus::Kind::pull:
        return QStringLiteral("A pull is still running");
    case GitOperationStatus::Kind::fetch:
        return QStringLiteral("A fetch is still running");
    case GitOperationStatus::Kind::commit:
        return QStringLiteral("A commit is still running");
    case GitOperationStatus::Kind::checkout:
        return QStringLiteral("A branch switch is still running");
    // These kinds never occupy a lane: staging goes through runOnPaths, which does not call
    // beginReportedOperation. The cases are spelled out without a default so that a compiler can
    // point out a kind added later.
    case GitOperationStatus::Kind::none:
    case GitOperationStatus::Kind::stage:
    case GitOperationStatus::Kind::unstage:
        break;
    }
    return QString();
}

} // namespace

// Shared by all staging and unstaging. done gets nullopt when no run failed, which includes having
// no repository or no paths, and otherwise a single status for the whole batch. It does not claim
// a lane, so it is not held back by a running commit or push.
void GitManager::runOnPaths(GitOperationStatus::Kind kind, const QStringList& prefix, const QList<QByteArray>& paths,
                            Staged done)
{
    if (!selectedRepoURL() || paths.isEmpty()) {
        if (done)
            done(std::nullopt);
        return;
    }
    auto result = std::make_shared<EachResult>();
    // Stage All is one run of "add -A": its empty path stands for no path at all.
    const bool whole = paths.size() == 1 && paths.first().isEmpty();
    runOperation(
        [this, prefix, paths, result, whole](const QString& repo, Done finished) {
            if (!whole) {
                runEach(repo, prefix, paths, result, finished);
                return;
            }
            runGitAsync(repo, prefix, false, std::nullopt, [result, finished](const RunResult& run) {
                result->add(run);
                finished();
            });
        },
        [kind, result, done] {
            if (!done)
                return;
            // Distinct reasons are joined into one detail: "a" and "b" become "a; b". Git's
            // printed lines are passed along separately, one block under the other.
            if (result->failures.isEmpty()) {
                done(std::nullopt);
                return;
            }
            const GitOperationStatus failure{kind, GitOperationStatus::Phase::failed,
                                             result->failures.join(QStringLiteral("; ")), QString(),
                                             shownGitOutput(result->outputs.join(u'\n'))};
            qCWarning(lcGit, "%s", qUtf8Printable(failure.text()));
            done(failure);
        });
}

void GitManager::stageFiles(const QStringList& paths, Done done)
{
    runOnPaths(GitOperationStatus::Kind::stage, kStageArguments, utf8Paths(expandRenamedPaths(paths)),
               saidOnTheStrip(std::move(done)));
}

void GitManager::unstageFiles(const QStringList& paths, Done done)
{
    runOnPaths(GitOperationStatus::Kind::unstage, kUnstageArguments, utf8Paths(expandRenamedPaths(paths)),
               saidOnTheStrip(std::move(done)));
}

// saidOnTheStrip returns a Staged, which selects the overload below; passing done on as it is
// would make this function call itself.
void GitManager::stageChangedFiles(const QList<ChangedFile>& files, Done done)
{
    stageChangedFiles(files, saidOnTheStrip(std::move(done)));
}

void GitManager::unstageChangedFiles(const QList<ChangedFile>& files, Done done)
{
    unstageChangedFiles(files, saidOnTheStrip(std::move(done)));
}

// This overload shows nothing itself: the failure goes to the caller, who has to tell the user.
void GitManager::stageChangedFiles(const QList<ChangedFile>& files, Staged done)
{
    runOnPaths(GitOperationStatus::Kind::stage, kStageArguments, gitPathsOf(files), std::move(done));
}

void GitManager::unstageChangedFiles(const QList<ChangedFile>& files, Staged done)
{
    runOnPaths(GitOperationStatus::Kind::unstage, kUnstageArguments, gitPathsOf(files), std::move(done));
}

namespace {

// Drops the outcome for callers that only want to know when it is over. A failed run is still
// shown by endReportedOperation, but an operation refused because another one is running is only
// logged.
GitManager::Reported reportedOnly(GitManager::Done done)
{
    return [done = std::move(done)](const GitOperationStatus&) {
        if (done)
            done();
    };
}

} // namespace

void GitManager::commit(const QString& message, Done done)
{
    commit(message, reportedOnly(std::move(done)));
}

// Answers idle without starting git when there is no repository or the message is blank. The
// message is an argument of its own after "-m", so quotes, line breaks or a leading dash in it
// stay part of the text.
void GitManager::commit(const QString& message, Reported done)
{
    if (!selectedRepoURL() || isBlankCommitMessage(message)) {
        if (done)
            done({GitOperationStatus::Kind::commit, GitOperationStatus::Phase::idle, QString(), QString()});
        return;
    }
    runReported(GitOperationStatus::Kind::commit, {QStringLiteral("commit"), QStringLiteral("-m"), message},
                std::move(done));
}

void GitManager::checkout(const QString& branch, Done done)
{
    checkout(branch, reportedOnly(std::move(done)));
}

// A leading "-" is refused because git would read the name as an option, or a lone "-" as the
// previous branch; the closing "--" does not prevent that. What it does is make git take the name
// as a branch even when a file has the same name.
void GitManager::checkout(const QString& branch, Reported done)
{
    if (!selectedRepoURL() || branch.isEmpty() || branch.startsWith(u'-')) {
        if (branch.startsWith(u'-'))
            qCWarning(lcGit, "checkout: refused a branch name that starts with \"-\"");
        if (done)
            done({GitOperationStatus::Kind::checkout, GitOperationStatus::Phase::idle, QString(), QString()});
        return;
    }
    runReported(GitOperationStatus::Kind::checkout, {QStringLiteral("checkout"), branch, QStringLiteral("--")},
                std::move(done));
}

// Runs a local operation that has a status of its own. beginReportedOperation must come first,
// since it claims the lane and puts a new cancel there, which is then read and given to the run.
// The shared outcome carries the result from the run's callback to done.
void GitManager::runReported(GitOperationStatus::Kind kind, const QStringList& arguments, Reported done)
{
    const QString repo = selectedRepoURL().value_or(QString());
    if (const std::optional<QString> refused = beginReportedOperation(repo, kind)) {
        if (done)
            done({kind, GitOperationStatus::Phase::failed, *refused, QString()});
        return;
    }
    auto outcome = std::make_shared<GitOperationStatus>();
    const std::shared_ptr<platform::ProcessCancel> cancel = laneOf(repo, kind).cancel;
    runOperation(
        [this, kind, arguments, outcome, cancel](const QString& repo, Done finished) {
            QPointer<GitManager> self(this);
            runGitAsync(
                repo, arguments, false, std::nullopt,
                [self, repo, kind, outcome, finished](const RunResult& result) {
                    // The lane is ended before finished is called, so the refresh and done already
                    // see it free, and done may start another operation.
                    if (self)
                        *outcome = self->endReportedOperation(repo, kind, result);
                    finished();
                },
                std::nullopt, cancel);
        },
        [outcome, done] {
            if (done)
                done(*outcome);
        });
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

// Any verb other than push and pull counts as a fetch, so a new verb needs its own line here to be
// named correctly.
GitOperationStatus::Kind kindOfVerb(const QString& verb)
{
    if (verb == QStringLiteral("push"))
        return GitOperationStatus::Kind::push;
    if (verb == QStringLiteral("pull"))
        return GitOperationStatus::Kind::pull;
    return GitOperationStatus::Kind::fetch;
}

} // namespace

// Claims the lane for an operation, or gives the reason why it cannot run; nullopt means claimed.
// Each repository has a remote and a local lane, and each lane takes one operation at a time. So a
// push during a fetch is refused, a commit during a push goes ahead, and a branch switch during a
// pull is refused although the lanes differ. Each successful claim must be followed by
// endReportedOperation, or the lane stays running and refuses everything after it.
std::optional<QString> GitManager::beginReportedOperation(const QString& repo, GitOperationStatus::Kind kind)
{
    using Kind = GitOperationStatus::Kind;
    using Phase = GitOperationStatus::Phase;
    Lane& lane = laneOf(repo, kind);
    const Lane& remote = lanesOf(repo).remote;
    const Lane& local = lanesOf(repo).local;
    std::optional<QString> refused;
    if (lane.status.phase == Phase::running) {
        // A second click on Push must not start a second push.
        refused = stillRunning(lane.status.kind);
    } else if (kind == Kind::checkout && remote.status.phase == Phase::running && remote.status.kind == Kind::pull) {
        // A pull merges into the branch it started on; switching under it would merge into another.
        refused = stillRunning(Kind::pull);
    } else if (kind == Kind::pull && local.status.phase == Phase::running && local.status.kind == Kind::checkout) {
        refused = stillRunning(Kind::checkout);
    }
    if (refused) {
        const GitOperationStatus asked{kind, Phase::running, QString(), QString()};
        qCInfo(lcGit, "%s; %s ignored", qUtf8Printable(*refused), qUtf8Printable(asked.text()));
        return refused;
    }
    // The cancel is in place before the status says running, so anyone who reacts to that status
    // can already stop the run.
    lane.cancel = trackedCancel();
    setLaneStatus(lane, {kind, Phase::running, QString(), QString()});
    return std::nullopt;
}

// Frees the lane and turns the run's result into the status that the views show. The repository is
// passed in and not read from the selection, because the user may have picked another one while
// git was running.
GitOperationStatus GitManager::endReportedOperation(const QString& repo, GitOperationStatus::Kind kind,
                                                    const RunResult& result)
{
    using Phase = GitOperationStatus::Phase;
    Lane& lane = laneOf(repo, kind);
    // runGitAsync lets go of the cancel only after a run in the pool. When it returns early,
    // because git is missing for instance, this is where it is released.
    if (lane.cancel) {
        releaseCancel(lane.cancel);
        lane.cancel.reset();
    }
    GitOperationStatus outcome{kind, Phase::succeeded, QString(), QString()};
    // A cancelled run has not succeeded either, so it must be tested first; otherwise pressing
    // Stop would be shown as a failure.
    if (result.cancelled) {
        outcome.phase = Phase::cancelled;
    } else if (!result.succeeded) {
        outcome.phase = Phase::failed;
        // The reason is looked for in three places, in order. A commit with nothing staged has no
        // failure text and prints nothing to standard error, so the detail ends up as the last
        // line of standard output, such as "nothing to commit, working tree clean".
        outcome.detail = result.failure;
        if (outcome.detail.isEmpty())
            outcome.detail = firstErrorLine(result.standardError);
        // "nothing to commit" and its kin go to standard output, after a line naming the branch.
        if (outcome.detail.isEmpty())
            outcome.detail = lastOutputLine(result.standardOutput);
        outcome.explanation = failureExplanation(result.standardError);
        // A hook's refusal is in its own lines ("remote: ...", the file and line it names), which
        // no single line of git's carries.
        outcome.output =
            shownGitOutput(result.standardError.trimmed().isEmpty() ? result.standardOutput : result.standardError);
    }
    // The lane gets its final status before the message is shown. Only failures raise a message; a
    // cancelled operation ends quietly.
    setLaneStatus(lane, outcome);
    if (outcome.phase == Phase::failed && m_options.messages)
        m_options.messages->show(outcome.text(), QStringLiteral("git"), 8);
    return outcome;
}

// Push, pull and fetch share this path. For a fetch, reports is false, which leaves out its
// progress log lines and the opening of the repository on a credential failure; its status and its
// failure message work as for the others.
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
    if (beginReportedOperation(*repo, kind)) {
        if (done)
            done();
        return;
    }
    if (reports)
        qCInfo(lcGit, "%s: repo=%s ahead=%lld behind=%lld changedCount=%lld", qUtf8Printable(verb),
               qUtf8Printable(*repo), m_ahead, m_behind, m_changedCount);
    // Read only after the lane has been claimed: before that, it would hold no cancel or an
    // earlier run's.
    const std::shared_ptr<platform::ProcessCancel> cancel = lanesOf(*repo).remote.cancel;
    runOperation(
        [this, verb, kind, reports, cancel](const QString& repoPath, Done finished) {
            // An empty credential.helper clears the configured helpers for this run alone, so git
            // asks the askpass program and does not use or change stored logins.
            const QStringList arguments{QStringLiteral("-c"), QStringLiteral("credential.helper="), verb};
            qCInfo(lcGit, "exec git args= %s in: %s", qUtf8Printable(arguments.join(u' ')), qUtf8Printable(repoPath));
            QPointer<GitManager> self(this);
            runGitAsync(
                repoPath, arguments, true, repoPath,
                [self, verb, kind, reports, repoPath, finished](const RunResult& result) {
                    if (self)
                        self->endReportedOperation(repoPath, kind, result);
                    // The lane is already free at this point. Cancelled is tested before the
                    // credential check, so a push stopped by the user never opens the repository
                    // elsewhere, whatever git had printed by then.
                    if (reports && self) {
                        if (result.succeeded) {
                            qCInfo(lcGit, "%s: success", qUtf8Printable(verb));
                        } else if (result.cancelled) {
                            qCInfo(lcGit, "%s: cancelled", qUtf8Printable(verb));
                        } else if (isCredentialPromptFailure(result.standardError)) {
                            qCInfo(lcGit, "%s: credential prompt needed, opening in Fork", qUtf8Printable(verb));
                            self->openInWorkspace(repoPath, repoPath);
                        } else {
                            qCInfo(lcGit, "%s: failed stderr=%s", qUtf8Printable(verb),
                                   qUtf8Printable(head(result.standardError, 200)));
                        }
                    }
                    // Called even when the manager has gone, so that the caller's done is not
                    // lost.
                    finished();
                },
                std::nullopt, cancel);
        },
        std::move(done));
}

} // namespace tessarine::widgets::git
