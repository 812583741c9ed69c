#pragma once

#include "support/PrivateBus.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

namespace tessarine::testing {

using GitOutcome = ProcessOutcome;

// A throw-away git repository in a temporary folder, removed with the object. git always runs with an
// argument list (never a shell), stdin from /dev/null, no terminal prompts, and without the machine's
// or user's git configuration, so tests behave the same everywhere. The event loop keeps turning while
// git runs, so a loopback HTTP remote in the same test can answer.
class GitRepo {
public:
    // `bare` makes a repository without a working tree (a remote to push to and fetch from).
    explicit GitRepo(bool bare = false);
    ~GitRepo() = default;
    GitRepo(const GitRepo&) = delete;
    GitRepo& operator=(const GitRepo&) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    // "file://" address of this repository, for use as a remote.
    QString fileUrl() const;

    // Runs `git <arguments>` inside the repository.
    GitOutcome git(const QStringList& arguments, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // Runs git in any folder with the same isolated environment.
    static GitOutcome run(const QString& workingDirectory, const QStringList& arguments,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30),
                          const QProcessEnvironment& extraEnvironment = {});

    // Writes (or replaces) a file relative to the working tree, creating folders on the way.
    bool writeFile(const QString& relativePath, const QByteArray& content) const;
    QByteArray readFile(const QString& relativePath) const;
    // Stages everything and commits; returns the new commit's full hash, empty on failure.
    QString commitAll(const QString& message) const;
    QString head() const;
    QString currentBranch() const;

    // Adds `remote` as remote `name` and pushes the current branch to it with upstream tracking.
    bool addRemoteAndPush(const GitRepo& remote, const QString& name = QStringLiteral("origin")) const;

    // The environment every git run here gets: HOME as the test set it, system and global config
    // ignored, prompts off, fixed author and committer.
    static QProcessEnvironment environment();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace tessarine::testing
