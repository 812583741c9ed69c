#include "platform/paths/AppPaths.h"

#include "platform/log/LogCategories.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tessarine::platform {

namespace {

QString homeDir()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

// The XDG rules: an unset, empty or relative value means the default under HOME.
QString xdgBase(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(homeDir() + u'/' + fallbackUnderHome);
}

} // namespace

QString AppPaths::appId()
{
    return QStringLiteral("vantorel.Tessarine");
}

QString AppPaths::configDir()
{
    return xdgBase("XDG_CONFIG_HOME", QStringLiteral(".config")) + u'/' + appId();
}

QString AppPaths::preferencesFile()
{
    return configDir() + QStringLiteral("/preferences.json");
}

QString AppPaths::appSupportDir()
{
    return xdgBase("XDG_DATA_HOME", QStringLiteral(".local/share")) + u'/' + appId();
}

QString AppPaths::cachesDir()
{
    return xdgBase("XDG_CACHE_HOME", QStringLiteral(".cache")) + u'/' + appId();
}

bool AppPaths::isPrivateDirectory(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool AppPaths::ensurePrivateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &info) != 0)
            return false;
    }
    // A symlink or someone else's folder is never trusted, even when it looks private.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return isPrivateDirectory(path);
}

std::optional<QString> AppPaths::privateTempDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateDirectory(runtime)) {
        const QString dir = QDir::cleanPath(runtime) + u'/' + appId();
        if (ensurePrivateDirectory(dir))
            return dir;
    }
    // The cache folder is per user; its parent is made private too so the name inside cannot be
    // swapped by someone else.
    if (ensurePrivateDirectory(cachesDir())) {
        const QString dir = cachesDir() + QStringLiteral("/tmp");
        if (ensurePrivateDirectory(dir))
            return dir;
    }
    qCWarning(lcPaths) << "No private temporary folder could be made";
    return std::nullopt;
}

QString AppPaths::executableDir()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0)
        return QFileInfo(QFile::decodeName(QByteArray(buffer, int(length)))).absolutePath();
    return QDir::currentPath();
}

std::optional<QString> AppPaths::siblingExecutable(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return std::nullopt;
    const QFileInfo info(executableDir() + u'/' + name);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    return std::nullopt;
}

QByteArray AppPaths::kitLibrary(const char* name)
{
    // This code is in the platform library itself, so its own file says where the folder is. Asked
    // once: the question takes the dynamic loader's lock, which a worker mapping a module holds for
    // milliseconds, and the GUI thread asks at every web request.
    static const std::optional<QByteArray> folder = []() -> std::optional<QByteArray> {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<const void*>(&AppPaths::kitLibrary), &info) == 0 || !info.dli_fname)
            return std::nullopt;
        const QByteArray file(info.dli_fname);
        return file.left(file.lastIndexOf('/') + 1);
    }();
    return folder ? *folder + name : QByteArray(name);
}

} // namespace tessarine::platform
