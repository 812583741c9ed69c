/*
 * Drives the git command line on a temporary folder. The constructor runs init and the local
 * configuration, and later calls go through git to run, which starts the process with the
 * variables environment() sets. Failures come back as false or an empty value instead of stopping
 * the test, so a caller checks isValid first and then each result.
 */
#include "support/GitRepo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace tessarine::testing {

QProcessEnvironment GitRepo::environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QProcess::nullDevice());
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test Author"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("author@example.test"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test Author"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("author@example.test"));
    // Keeps git's messages untranslated, so tests can match their text.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // git sets these for hooks, among others. Left in place, they would point each command at that
    // repository instead of the working directory.
    env.remove(QStringLiteral("GIT_DIR"));
    env.remove(QStringLiteral("GIT_WORK_TREE"));
    // GIT_TERMINAL_PROMPT silences only the terminal; an askpass program could still open a dialog
    // and block the run.
    env.remove(QStringLiteral("GIT_ASKPASS"));
    env.remove(QStringLiteral("SSH_ASKPASS"));
    return env;
}

GitOutcome GitRepo::run(const QString& workingDirectory, const QStringList& arguments,
                        std::chrono::milliseconds timeout, const QProcessEnvironment& extraEnvironment)
{
    QProcessEnvironment env = environment();
    // Inserted last, so the caller's values win over the fixed ones; a variable can be replaced
    // this way but not removed.
    for (const QString& key : extraEnvironment.keys())
        env.insert(key, extraEnvironment.value(key));
    return runProcess(QStringLiteral("git"), arguments, workingDirectory, timeout, env);
}

GitRepo::GitRepo(bool bare)
{
    if (!m_dir.isValid())
        return;
    // Naming the branch keeps currentBranch the same whatever default the installed git has.
    QStringList init{QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")};
    if (bare)
        init.append(QStringLiteral("--bare"));
    if (!git(init).ok())
        return;
    // Set locally as well, so git runs that do not use environment() (the code under test) still commit.
    m_valid =
        git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Test Author")}).ok()
        && git({QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("author@example.test")}).ok()
        && git({QStringLiteral("config"), QStringLiteral("commit.gpgsign"), QStringLiteral("false")}).ok();
}

QString GitRepo::fileUrl() const
{
    return QUrl::fromLocalFile(path()).toString();
}

GitOutcome GitRepo::git(const QStringList& arguments, std::chrono::milliseconds timeout) const
{
    return run(path(), arguments, timeout);
}

bool GitRepo::writeFile(const QString& relativePath, const QByteArray& content) const
{
    const QString full = QDir(path()).filePath(relativePath);
    if (!QDir().mkpath(QFileInfo(full).absolutePath()))
        return false;
    // The content goes to a temporary file that replaces the target at commit. A failed write
    // makes commit return false and leaves an existing file as it was, so the result of write
    // needs no check.
    QSaveFile file(full);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

QByteArray GitRepo::readFile(const QString& relativePath) const
{
    QFile file(QDir(path()).filePath(relativePath));
    // A missing file and an empty one look the same to the caller.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString GitRepo::commitAll(const QString& message) const
{
    if (!git({QStringLiteral("add"), QStringLiteral("--all")}).ok())
        return {};
    // With --allow-empty a call without changes still makes a commit, so a test can add history
    // without touching files.
    if (!git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
              QStringLiteral("-m"), message})
             .ok())
        return {};
    return head();
}

QString GitRepo::head() const
{
    const GitOutcome outcome = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    // The exit status has to be checked: before the first commit rev-parse fails but still prints
    // "HEAD", which would pass for a hash.
    return outcome.ok() ? QString::fromUtf8(outcome.standardOutput).trimmed() : QString();
}

QString GitRepo::currentBranch() const
{
    // symbolic-ref names the branch even before its first commit, and fails on a detached HEAD,
    // which gives an empty string.
    const GitOutcome outcome = git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")});
    return outcome.ok() ? QString::fromUtf8(outcome.standardOutput).trimmed() : QString();
}

bool GitRepo::addRemoteAndPush(const GitRepo& remote, const QString& name) const
{
    const QString branch = currentBranch();
    // Stops at the first failure without undoing earlier steps: when the push fails, for instance
    // because nothing is committed yet, the remote stays, and a second call with the same name
    // fails at `remote add`.
    return !branch.isEmpty() && git({QStringLiteral("remote"), QStringLiteral("add"), name, remote.fileUrl()}).ok()
           && git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--set-upstream"), name, branch})
                  .ok();
}

} // namespace tessarine::testing
