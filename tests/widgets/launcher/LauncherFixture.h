/*
 * Gives launcher tests a complete launcher that touches neither the user's preferences nor a real
 * desktop. The constructor prepares the workspace, the store and two focus groups, with "fg-a"
 * active; the manager is built when a test first asks for it. Tests then change the store, the
 * groups or the fake workspace and look at what the manager makes of it. Entry files are read on
 * workers, so a test that needs their content calls settleEntries() after adding favourites.
 */
#pragma once

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "support/ApplicationFiles.h"
#include "support/FakeWorkspace.h"
#include "support/WaitUntil.h"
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
class LauncherTest : public ::testing::Test, protected tessarine::testing::ApplicationFiles {
protected:
    LauncherTest()
        : ApplicationFiles(QStringLiteral("share/Tessarine/CustomAppIcons"))
        , defaults(platform::UserDefaults::inMemory())
    {
        workspace.applicationDirs = {appsDir};
        store = std::make_unique<settings::WidgetSettingsStore>(*defaults, center, secrets);
        focusGroups = std::make_unique<settings::FocusGroupManager>(*defaults, center);
        focusGroups->setFocusGroups({{"fg-a", "Work", {}}, {"fg-b", "Play", {}}});
        focusGroups->setActiveFocusGroupId("fg-a");
    }

    AppLauncherManager& manager()
    {
        // Built on first use, so a test can prepare preferences and files beforehand. After
        // dropManager() the next call builds a new manager on the same preferences, as a restart
        // would; references to the old one are then invalid.
        if (!m_manager)
            m_manager =
                std::make_unique<AppLauncherManager>(*defaults, *store, *focusGroups, workspace, clock, iconDir);
        return *m_manager;
    }
    void dropManager() { m_manager.reset(); }
    // Waits for the favourites' entries, read on the workers.
    static void settleEntries()
    {
        EXPECT_TRUE(tessarine::testing::waitUntil([] { return !strip::EntryCache::shared().isBusy(); }));
    }

    QJsonArray storedArray(const QString& key = AppLauncherManager::kKey) const
    {
        // A key that was never stored gives an empty array, the same as a stored empty list.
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
        // Both settings are switched together: focus groups in general, and the launcher's
        // separate list for each group.
        store->setUseFocusGroups(on);
        store->setAppLauncherAppsByFocusGroup(on);
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    std::unique_ptr<settings::WidgetSettingsStore> store;
    std::unique_ptr<settings::FocusGroupManager> focusGroups;
    tessarine::testing::FakeWorkspace workspace;

private:
    // Declared last and so destroyed first, while the store, groups, workspace and clock it was
    // built with still exist.
    std::unique_ptr<AppLauncherManager> m_manager;
};

} // namespace tessarine::widgets::launcher
