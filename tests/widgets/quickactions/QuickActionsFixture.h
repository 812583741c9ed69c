#pragma once

#include "platform/accessibility/MenuInvoker.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/x11/KeyInjector.h"
#include "support/FakeWindowSystem.h"
#include "support/ApplicationFiles.h"
#include "support/FakeWorkspace.h"
#include "support/WaitUntil.h"
#include "strip/EntryCache.h"
#include "widgets/quickactions/QuickActionManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>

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

// Records the menu clicks it is asked for (on a worker thread, as the real one is) and answers them
// with `result`; counts the requests to turn accessibility on.
class RecordingMenuInvoker final : public platform::MenuInvoker {
public:
    void prepare() override { ++prepared; }
    platform::MenuClickResult invoke(qint64 pid, const QStringList& components) override
    {
        const QMutexLocker lock(&m_mutex);
        m_clicks.append({pid, components});
        return result;
    }
    QList<QPair<qint64, QStringList>> clicks() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_clicks;
    }
    void setResult(platform::MenuClickResult value)
    {
        const QMutexLocker lock(&m_mutex);
        result = value;
    }

    int prepared = 0;

private:
    mutable QMutex m_mutex;
    platform::MenuClickResult result = platform::MenuClickResult::clicked;
    QList<QPair<qint64, QStringList>> m_clicks;
};

// An isolated store: in-memory preferences, a fake workspace reading real entry files from a
// temporary applications folder, a fake window system, and recording backends.
class QuickActionsTest : public ::testing::Test, protected tessarine::testing::ApplicationFiles {
protected:
    static constexpr qint64 kOwnPid = 4242;

    QuickActionsTest()
        : ApplicationFiles(QStringLiteral("share/Tessarine/QuickActionIcons"))
        , defaults(platform::UserDefaults::inMemory())
    {
        workspace.applicationDirs = {appsDir};
    }

    QuickActionManager& manager()
    {
        if (!m_manager)
            m_manager = std::make_unique<QuickActionManager>(*defaults, workspace, windows,
                                                             QuickActionBackends{&keys, &menus,
                                                                                 [this](const QString& command) {
                                                                                     shellCommands << command;
                                                                                     return true;
                                                                                 }},
                                                             iconDir, kOwnPid);
        return *m_manager;
    }
    void dropManager() { m_manager.reset(); }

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
    // Adds the application of an entry file as a pick does: once its entry is read on a worker.
    void addApp(const QString& path)
    {
        manager().addApp(path);
        EXPECT_TRUE(tessarine::testing::waitUntil([] { return !strip::EntryCache::shared().isBusy(); }));
    }
    // Adds an application with `count` actions and returns it as stored.
    QuickActionApp configured(const QString& id, int count, const QByteArray& name = {})
    {
        addApp(app(id, name));
        QuickActionApp added = manager().apps().constFirst();
        for (int i = 0; i < count; ++i)
            manager().addShortcut(added);
        return manager().apps().constFirst();
    }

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
