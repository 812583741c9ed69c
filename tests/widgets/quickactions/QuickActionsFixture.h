#pragma once

#include "platform/accessibility/MenuInvoker.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/x11/KeyInjector.h"
#include "support/FakeWindowSystem.h"
#include "support/FakeWorkspace.h"
#include "support/TempHome.h"
#include "widgets/quickactions/QuickActionManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::widgets::quickactions {

// Records the key combinations it is asked to post.
class RecordingKeyInjector final : public platform::KeyInjector {
public:
    bool post(const platform::KeyCombination& keys) override
    {
        posted.append(keys);
        return true;
    }
    QList<platform::KeyCombination> posted;
};

// Records the menu clicks it is asked for.
class RecordingMenuInvoker final : public platform::MenuInvoker {
public:
    bool invoke(qint64 pid, const QStringList& components) override
    {
        clicks.append({pid, components});
        return true;
    }
    QList<QPair<qint64, QStringList>> clicks;
};

// An isolated store: in-memory preferences, a fake workspace reading real entry files from a
// temporary applications folder, a fake window system, and recording backends.
class QuickActionsTest : public ::testing::Test {
protected:
    static constexpr qint64 kOwnPid = 4242;

    QuickActionsTest() : defaults(platform::UserDefaults::inMemory())
    {
        QDir().mkpath(appsDir);
        workspace.applicationDirs = {appsDir};
    }

    QuickActionManager& manager()
    {
        if (!m_manager)
            m_manager = std::make_unique<QuickActionManager>(
                *defaults, workspace, windows,
                QuickActionBackends{&keys, &menus, [this](const QString& command) {
                                        shellCommands << command;
                                        return true;
                                    }},
                iconDir, kOwnPid);
        return *m_manager;
    }
    void dropManager() { m_manager.reset(); }

    // Writes an application entry and returns its path.
    QString app(const QString& id, const QByteArray& name = {}) const
    {
        const QString path = appsDir + QLatin1Char('/') + id + QStringLiteral(".desktop");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nExec=" + id.toUtf8() + "\n");
        if (!name.isEmpty())
            file.write("Name=" + name + "\n");
        return path;
    }
    QString file(const QString& relative, const QByteArray& bytes = "picture") const
    {
        const QString path = home.file(relative);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }
    static QByteArray read(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QJsonArray storedArray() const
    {
        return QJsonDocument::fromJson(defaults->data(QuickActionManager::kKey).value_or(QByteArray())).array();
    }
    // Brings a program forward the way the window system reports it.
    void bringForward(const std::optional<platform::RunningApplication>& running)
    {
        workspace.frontmost = running;
        windows.setActiveWindow(running && !running->windows.isEmpty() ? running->windows.constFirst() : 0);
        manager().updateFrontmostBundleId();
    }
    platform::RunningApplication running(const QString& path, qint64 pid = 100, platform::WindowId window = 7)
    {
        return tessarine::testing::FakeWorkspace::runningFor(path, pid, window);
    }
    // Adds an application with `count` actions and returns it as stored.
    QuickActionApp configured(const QString& id, int count, const QByteArray& name = {})
    {
        manager().addApp(app(id, name));
        QuickActionApp added = manager().apps().constFirst();
        for (int i = 0; i < count; ++i)
            manager().addShortcut(added);
        return manager().apps().constFirst();
    }

    tessarine::testing::TempHome home;
    QString appsDir = home.file(QStringLiteral("share/applications"));
    QString iconDir = home.file(QStringLiteral("share/Tessarine/QuickActionIcons"));
    std::unique_ptr<platform::UserDefaults> defaults;
    tessarine::testing::FakeWorkspace workspace;
    tessarine::testing::FakeWindowSystem windows;
    RecordingKeyInjector keys;
    RecordingMenuInvoker menus;
    QStringList shellCommands;

private:
    std::unique_ptr<QuickActionManager> m_manager;
};

} // namespace tessarine::widgets::quickactions
