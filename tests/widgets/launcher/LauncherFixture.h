#pragma once

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "support/FakeWorkspace.h"
#include "support/TempHome.h"
#include "widgets/launcher/AppLauncherManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::widgets::launcher {

// An isolated launcher: in-memory preferences, its own settings store and focus groups, a fake
// workspace reading real entry files from a temporary applications folder, and a fake clock.
class LauncherTest : public ::testing::Test {
protected:
    LauncherTest() : defaults(platform::UserDefaults::inMemory())
    {
        QDir().mkpath(appsDir);
        workspace.applicationDirs = {appsDir};
        store = std::make_unique<settings::WidgetSettingsStore>(*defaults, center, secrets);
        focusGroups = std::make_unique<settings::FocusGroupManager>(*defaults, center);
        focusGroups->setFocusGroups({{"fg-a", "Work", {}}, {"fg-b", "Play", {}}});
        focusGroups->setActiveFocusGroupId("fg-a");
    }

    AppLauncherManager& manager()
    {
        if (!m_manager)
            m_manager = std::make_unique<AppLauncherManager>(*defaults, *store, *focusGroups, workspace, clock, iconDir);
        return *m_manager;
    }
    void dropManager() { m_manager.reset(); }

    // Writes an application entry (Name from the file name unless given) and returns its path.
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
    // A file of `bytes` under HOME.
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
    QJsonArray storedArray(const QString& key = AppLauncherManager::kKey) const
    {
        return QJsonDocument::fromJson(defaults->data(key).value_or(QByteArray())).array();
    }
    // The file names (without extension) of the favourites, in order.
    static QStringList paths(const FavouriteList& list)
    {
        QStringList result;
        for (const auto& app : list)
            result << QFileInfo(app.path).completeBaseName();
        return result;
    }
    void useGroupLists(bool on = true)
    {
        store->setUseFocusGroups(on);
        store->setAppLauncherAppsByFocusGroup(on);
    }

    tessarine::testing::TempHome home;
    QString appsDir = home.file(QStringLiteral("share/applications"));
    QString iconDir = home.file(QStringLiteral("share/Tessarine/CustomAppIcons"));
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    std::unique_ptr<settings::WidgetSettingsStore> store;
    std::unique_ptr<settings::FocusGroupManager> focusGroups;
    tessarine::testing::FakeWorkspace workspace;

private:
    std::unique_ptr<AppLauncherManager> m_manager;
};

} // namespace tessarine::widgets::launcher
