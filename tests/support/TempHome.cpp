/*
 * Swaps environment variables for the life of an object: each constructor records the old values
 * before it writes new ones, and the destructor writes them back, unsetting those that were not
 * set before.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessarine::testing {

namespace {
std::optional<QByteArray> currentValue(const QByteArray& name)
{
    // qgetenv() gives an empty array for an unset variable too, so only this check keeps "unset"
    // apart from "set but empty".
    if (!qEnvironmentVariableIsSet(name.constData()))
        return std::nullopt;
    return qgetenv(name.constData());
}
} // namespace

EnvGuard::EnvGuard(const char* name, const QByteArray& value) : m_name(name), m_previous(currentValue(m_name))
{
    qputenv(name, value);
}

EnvGuard::EnvGuard(const char* name) : m_name(name), m_previous(currentValue(m_name))
{
    qunsetenv(name);
}

EnvGuard::~EnvGuard()
{
    if (m_previous)
        qputenv(m_name.constData(), *m_previous);
    else
        qunsetenv(m_name.constData());
}

TempHome::TempHome()
{
    const QByteArray names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    for (const auto& name : names)
        m_saved[name] = currentValue(name);
    QDir root(path());
    for (const QString& sub : {configHome(), dataHome(), cacheHome(), runtimeDir()})
        root.mkpath(sub);
    // The XDG rules want the runtime folder open to its owner alone (0700); mkpath() leaves the
    // mode to the umask.
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", path().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CACHE_HOME", cacheHome().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
    // In test mode QStandardPaths would use folders of its own and pass over the variables set
    // above.
    QStandardPaths::setTestModeEnabled(false);
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString TempHome::file(const QString& relative) const
{
    const QString full = path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

} // namespace tessarine::testing
