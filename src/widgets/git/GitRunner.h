#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace tessarine::platform {
class ProcessCancel;
struct ProcessResult;
} // namespace tessarine::platform

// Finding git and running it synchronously for the widget's short read-only queries. Every run is an
// argument list in a working folder, with standard input from /dev/null and a timeout.
namespace tessarine::widgets::git {

// Queries (status, branch, rev-list) end within this or fail.
inline constexpr std::chrono::milliseconds kQueryTimeout = std::chrono::seconds(30);
// Operations that change the repository or talk to a remote (add, commit, checkout, push, pull, fetch).
inline constexpr std::chrono::milliseconds kOperationTimeout = std::chrono::minutes(10);
// What a query may print on standard output: it is read whole, and a query that prints more fails
// instead of being read cut. Its error output, and all an operation prints, is kept as the runner's
// bounded head and tail.
inline constexpr qsizetype kQueryOutputLimit = 64 * 1024 * 1024;

// Where git is looked for, in order: "/usr/bin/git", "/usr/local/bin/git", then `git` on PATH.
QStringList defaultGitCandidates();

// The first candidate that is an executable file. Logs which one, or that none was found.
std::optional<QString> resolveGitExecutable(const QStringList& candidates);
// The same, silently (the strip snapshot's own lookup).
std::optional<QString> findGitExecutable(const QStringList& candidates);

// The running program's git: resolved on first use, from any thread, once per process.
std::optional<QString> sharedGitPath();

// The environment of the read-only queries: the program's own, with git's optional locks off, so a
// poll never holds the index lock a user's own git command needs.
QProcessEnvironment queryEnvironment();

// One read-only git run with the query environment, as the runner reports it; `cancel` can end it
// and `input` goes to git's standard input. Standard output is kept up to kQueryOutputLimit: see
// queryOutputCut.
platform::ProcessResult runGitQuery(const QString& gitPath, const QStringList& arguments, const QString& directory,
                                    std::chrono::milliseconds timeout,
                                    const std::shared_ptr<platform::ProcessCancel>& cancel = nullptr,
                                    const std::optional<QByteArray>& input = std::nullopt);

// Whether a query printed more than it may: its output is then not what git listed.
bool queryOutputCut(const platform::ProcessResult& result);

// Standard output of one git run when git exits with status 0; none otherwise. Logs nothing.
std::optional<QByteArray> runGitCapture(const QString& gitPath, const QStringList& arguments, const QString& directory,
                                        std::chrono::milliseconds timeout = kQueryTimeout);

// The same, logging a missing git, a failed start and a failed run.
std::optional<QByteArray> runGitSync(const std::optional<QString>& gitPath, const QStringList& arguments,
                                     const QString& directory, std::chrono::milliseconds timeout = kQueryTimeout);

} // namespace tessarine::widgets::git
