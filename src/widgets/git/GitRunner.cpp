/*
 * Looks up a git binary and runs it while the caller waits, turning a run into either its whole
 * standard output or nothing. All runs here pass through runGitQuery, which fixes the environment
 * and the output limit. runGitCapture and runGitSync sit on top of it and accept the same runs,
 * but only the second logs why one was refused. The path lookup is layered in the same way: a
 * silent search, a logging one, and a result kept for the process.
 */
#include "widgets/git/GitRunner.h"

#include "platform/log/LogCategories.h"
#include "platform/process/OutputText.h"
#include "platform/process/ProcessRunner.h"
#include "widgets/git/GitOutput.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace tessarine::widgets::git {

using platform::lcGit;

platform::ProcessResult runGitQuery(const QString& gitPath, const QStringList& arguments, const QString& directory,
                                    std::chrono::milliseconds timeout,
                                    const std::shared_ptr<platform::ProcessCancel>& cancel,
                                    const std::optional<QByteArray>& input)
{
    platform::ProcessRequest request;
    request.program = gitPath;
    request.arguments = arguments;
    request.workingDirectory = directory;
    request.environment = queryEnvironment();
    request.timeout = timeout;
    request.cancel = cancel;
    request.standardInput = input;
    // Keeps a head of 67108864 bytes and no tail, so what is kept is an unbroken start of the
    // output and never two pieces joined. Anything beyond is counted in standardOutputLeftOut,
    // which queryOutputCut reads.
    request.keepStandardOutput = {kQueryOutputLimit, 0};
    return platform::ProcessRunner::run(request);
}

bool queryOutputCut(const platform::ProcessResult& result)
{
    return result.standardOutputLeftOut > 0;
}

QStringList defaultGitCandidates()
{
    QStringList candidates{QStringLiteral("/usr/bin/git"), QStringLiteral("/usr/local/bin/git")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("git"));
    // A git on PATH that is already one of the fixed places is not listed twice.
    if (!onPath.isEmpty() && !candidates.contains(onPath))
        candidates.append(onPath);
    return candidates;
}

std::optional<QString> findGitExecutable(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        // Both tests are needed: a folder normally has its execute bit set as well, so
        // isExecutable alone would accept one.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> resolveGitExecutable(const QStringList& candidates)
{
    const std::optional<QString> found = findGitExecutable(candidates);
    if (found)
        qCInfo(lcGit, "Resolved gitPath= %s", qUtf8Printable(*found));
    else
        qCWarning(lcGit, "No git binary found in candidates: %s",
                  qUtf8Printable(candidates.join(QStringLiteral(", "))));
    return found;
}

std::optional<QString> sharedGitPath()
{
    // The static is initialised once even when several threads arrive together. A failed search is
    // kept too, so a git installed later is found only after a restart.
    static const std::optional<QString> path = resolveGitExecutable(defaultGitCandidates());
    return path;
}

QProcessEnvironment queryEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    return environment;
}

std::optional<QByteArray> runGitCapture(const QString& gitPath, const QStringList& arguments, const QString& directory,
                                        std::chrono::milliseconds timeout)
{
    const platform::ProcessResult result = runGitQuery(gitPath, arguments, directory, timeout);
    // Success alone is not enough, since git can exit with 0 after printing more than was kept.
    if (!result.succeeded() || queryOutputCut(result))
        return std::nullopt;
    return result.standardOutput;
}

std::optional<QByteArray> runGitSync(const std::optional<QString>& gitPath, const QStringList& arguments,
                                     const QString& directory, std::chrono::milliseconds timeout)
{
    if (!gitPath) {
        qCWarning(lcGit, "git binary not found");
        return std::nullopt;
    }
    // This masked text is for the log lines only; git receives the arguments unchanged.
    const QString joined = maskUrlUserInfo(arguments.join(u' '));
    const platform::ProcessResult result = runGitQuery(*gitPath, arguments, directory, timeout);
    if (!result.started) {
        qCWarning(lcGit, "git %s error: %s", qUtf8Printable(joined), qUtf8Printable(result.errorString));
        return std::nullopt;
    }
    if (!result.succeeded()) {
        const QString standardError = maskUrlUserInfo(platform::outputText(result.standardError.left(4096)));
        // A run ended by the timeout is logged as -1, because its exit code would not be git's own
        // verdict.
        const int status = result.timedOut ? -1 : result.exitCode;
        qCWarning(lcGit, "git %s failed: %d stderr=%s", qUtf8Printable(joined), status, qUtf8Printable(standardError));
        return std::nullopt;
    }
    if (queryOutputCut(result)) {
        qCWarning(lcGit, "git %s printed more than %lld bytes; not read", qUtf8Printable(joined),
                  static_cast<long long>(kQueryOutputLimit));
        return std::nullopt;
    }
    return result.standardOutput;
}

} // namespace tessarine::widgets::git
