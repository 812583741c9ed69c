/*
 * Provides the common ground for tests of the settings store. Preferences, notification hub,
 * secrets and screen size are fixture members, so a test can prepare them before it builds a store
 * and inspect them afterwards, while the names of posted notifications are collected on the side.
 * Stores are built on these members and must not outlive them, which holds for stores kept as
 * locals of a test.
 */
#pragma once

#include "settings/SettingsNotifications.h"
#include "settings/WidgetSettingsStore.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"

#include <QHash>
#include <QSignalSpy>
#include <QSizeF>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tessarine::settings::testing {

// An isolated store: in-memory preferences, its own notification hub and secret store, and a main
// screen of 1512 x 982 points unless a test changes it.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() : defaults(platform::UserDefaults::inMemory())
    {
        m_token = center.addObserver(QString(), [this](const platform::Notification& n) { posted.append(n.name); });
    }

    std::unique_ptr<WidgetSettingsStore> makeStore()
    {
        // Cleared before construction, so names from earlier stores are dropped while those posted
        // by the new store's constructor are kept.
        posted.clear();
        // The size is read from the member at each call, so a test can change `screen` after the
        // store exists.
        return std::make_unique<WidgetSettingsStore>(*defaults, center, secrets, [this] { return screen; });
    }

    // Keys whose stored value differs from `before` (added, removed or changed).
    QStringList changedKeys(const QVariantMap& before) const
    {
        const QVariantMap after = defaults->dictionaryRepresentation();
        QStringList keys;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key()) || before.value(it.key()) != it.value())
                keys.append(it.key());
        }
        // The first pass cannot see removed keys, as it walks only what is there now. With a=1,
        // b=2 before and b=3, c=4 after, it finds b and c, and this pass adds a.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!after.contains(it.key()))
                keys.append(it.key());
        }
        keys.sort();
        return keys;
    }

    static QStringList names(std::initializer_list<const QString*> list)
    {
        QStringList result;
        for (const QString* name : list)
            result.append(*name);
        return result;
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    std::optional<QSizeF> screen = QSizeF(1512, 982);
    QStringList posted;

    const QString& S = tessarineSettingsDidChange;
    const QString& W = tessarineWidgetSettingsDidChange;

private:
    // Declared last so that it is destroyed first, while the hub and the list its callback appends
    // to still exist.
    platform::ObserverToken m_token;
};

} // namespace tessarine::settings::testing
