/*
 * Provides the program git runs to ask for credentials: a helper bundled beside the application,
 * or a small shell script written to a private folder. prepareAskpassScript makes sure of the
 * folder, reuses the script if isSoundScript accepts it, otherwise has writeScript replace it, and
 * returns the path only once the file is seen to exist. The script takes the user name and token
 * from the environment, so neither is written to disk. Failures are logged and come back as an
 * empty optional.
 */
#include "widgets/git/GitAskpass.h"

#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::widgets::git {

using platform::lcGit;

namespace {

constexpr mode_t kScriptMode = 0700;

// Whether the file at `path` is the script exactly as we write it.
bool isSoundScript(const QString& path)
{
    // lstat does not follow links, so a link at this path fails the regular-file test even if its
    // target matches.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // The mask takes in the setuid, setgid and sticky bits, so mode 04700 is turned down as well
    // as 0755.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 07777) != kScriptMode)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The comparison is byte for byte, so a change to askpassScriptText makes an older file be
    // written again.
    return file.readAll() == askpassScriptText();
}

// Writes the script beside its final name, then renames it over whatever is there (a rename replaces
// a link itself, never its target). Returns an error description, empty on success.
QString writeScript(const QString& folder, const QString& scriptPath, bool* chmodFailed)
{
    // The temporary file is in the same folder because rename cannot cross file systems.
    QTemporaryFile temporary(folder + QStringLiteral("/.git-askpass-XXXXXX"));
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return temporary.errorString();
    const QByteArray text = askpassScriptText();
    // The write is buffered; without the flush, the rename could publish an incomplete script.
    if (temporary.write(text) != text.size() || !temporary.flush())
        return temporary.errorString();
    // The mode is set before the rename, so the script does not appear under its final name
    // without it.
    if (::fchmod(temporary.handle(), kScriptMode) != 0) {
        *chmodFailed = true;
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(scriptPath).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Up to here an early return lets the destructor delete the temporary file; after the rename
    // there is nothing left to remove.
    temporary.setAutoRemove(false);
    return {};
}

} // namespace

QByteArray askpassScriptText()
{
    // Git passes its prompt as the first argument: one containing "Username" prints GIT_USERNAME,
    // any other, such as a password prompt, prints GIT_TOKEN. The %s format prints values
    // literally, even with a percent sign or backslash in them.
    return QByteArrayLiteral("#!/bin/bash\n"
                             "if [[ \"$1\" == *\"Username\"* ]]; then\n"
                             "  printf '%s\\n' \"$GIT_USERNAME\"\n"
                             "else\n"
                             "  printf '%s\\n' \"$GIT_TOKEN\"\n"
                             "fi");
}

std::optional<QString> findBundledAskpassHelper(const QString& programDir)
{
    const QString path = QDir(programDir).filePath(QString::fromLatin1(kAskpassProgramName));
    const QFileInfo info(path);
    if (info.isFile()) {
        if (info.isExecutable()) {
            qCInfo(lcGit, "ASKPASS: using bundled helper at %s", qUtf8Printable(path));
            return path;
        }
        // A helper that cannot be run is logged and then treated as not found.
        qCWarning(lcGit, "ASKPASS: bundled helper not executable at %s", qUtf8Printable(path));
    }
    qCWarning(lcGit, "ASKPASS: bundled helper not found");
    return std::nullopt;
}

std::optional<QString> askpassScriptFolder()
{
    const std::optional<QString> privateDir = platform::AppPaths::privateTempDir();
    if (!privateDir)
        return std::nullopt;
    return *privateDir + QStringLiteral("/askpass");
}

std::optional<QString> prepareAskpassScript(const QString& folder)
{
    // Read before the call below, which may create the folder, so that the creation can be logged.
    const bool existed = QFileInfo(folder).isDir();
    if (!platform::AppPaths::ensurePrivateDirectory(folder)) {
        qCWarning(lcGit, "ASKPASS: failed to create dir %s: %s", qUtf8Printable(folder),
                  "not a private folder of this user");
        return std::nullopt;
    }
    if (!existed)
        qCInfo(lcGit, "ASKPASS: created dir %s", qUtf8Printable(folder));

    const QString script = folder + QStringLiteral("/git-askpass.sh");
    if (!isSoundScript(script)) {
        bool chmodFailed = false;
        const QString error = writeScript(folder, script, &chmodFailed);
        if (!error.isEmpty()) {
            if (chmodFailed)
                qCWarning(lcGit, "ASKPASS: failed to chmod script %s: %s", qUtf8Printable(script),
                          qUtf8Printable(error));
            else
                qCWarning(lcGit, "ASKPASS: failed to write script %s: %s", qUtf8Printable(script),
                          qUtf8Printable(error));
            return std::nullopt;
        }
        qCInfo(lcGit, "ASKPASS: wrote script to %s", qUtf8Printable(script));
        qCInfo(lcGit, "ASKPASS: set executable permissions on %s", qUtf8Printable(script));
    }

    struct stat info {};
    // The path is returned only if something is there now, whether the script was reused or just
    // written.
    if (::lstat(QFile::encodeName(script).constData(), &info) != 0) {
        qCWarning(lcGit, "ASKPASS: script expected at %s but not found", qUtf8Printable(script));
        return std::nullopt;
    }
    qCInfo(lcGit, "ASKPASS: script exists with perms=0o%o at %s", unsigned(info.st_mode & 07777),
           qUtf8Printable(script));
    return script;
}

} // namespace tessarine::widgets::git
