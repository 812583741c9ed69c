#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace tessarine::testing {

// Sets an environment variable for the life of the guard and restores the earlier value after.
class EnvGuard {
public:
    EnvGuard(const char* name, const QByteArray& value);
    // Unsets the variable for the life of the guard.
    explicit EnvGuard(const char* name);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_previous;
};

// A fresh HOME with its XDG folders, set in the environment for the life of the object, so nothing a
// test does reads or writes the real user's files.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString configHome() const { return path() + QStringLiteral("/.config"); }
    QString dataHome() const { return path() + QStringLiteral("/.local/share"); }
    QString cacheHome() const { return path() + QStringLiteral("/.cache"); }
    QString runtimeDir() const { return path() + QStringLiteral("/runtime"); }
    // A path under HOME; folders on the way are created.
    QString file(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace tessarine::testing
