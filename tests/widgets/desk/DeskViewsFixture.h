/*
 * Gives tests of the desk views a settings store over in-memory preferences, a way to let queued
 * events run, and a shortcut for saving a widget's picture. What the store is built from is
 * declared above it, so it exists first and outlives the store.
 */
#pragma once

#include "support/Screenshots.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessarine::testing {

// Isolated preferences and settings store for the desk widgets' views, and a place for their pictures.
class DeskViewsFixture : public ::testing::Test {
protected:
    // Handling one event can post another, so the queue is run ten times rather than once.
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    static QString saveScreenshot(QWidget& widget, const QString& name)
    {
        return tessarine::testing::saveScreenshot(widget, name);
    }

    TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
};

} // namespace tessarine::testing
