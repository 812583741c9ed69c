/*
 * Gives each derived test a strip controller wired to a fake data source but to the real window
 * system. SetUp finds the X session and skips the test without one on the xcb platform. A test
 * then adjusts the source and calls start, which builds the controller and shows the strip.
 */
#pragma once

#include "FakeStripDataSource.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "strip/StripPanelController.h"
#include "strip/WindowSystemStripEnvironment.h"
#include "support/X11Session.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::strip::testing {

// The strip over the fake data source on the test's own X server, with the real window system.
class StripX11Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = tessarine::testing::X11Session::current();
        if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
        screen = QGuiApplication::primaryScreen()->geometry();
    }

    StripPanelController& start()
    {
        controller = std::make_unique<StripPanelController>(source, environment, notifications);
        controller->showStrip();
        return *controller;
    }

    tessarine::testing::X11Session* session = nullptr;
    QRect screen;
    FakeStripDataSource source;
    WindowSystemStripEnvironment environment{platform::WindowSystem::shared(), platform::AppearanceSource::shared()};
    platform::NotificationCenter notifications;
    // Declared last so that it is destroyed first, while the source, environment and notifications
    // passed to its constructor still exist.
    std::unique_ptr<StripPanelController> controller;
};

} // namespace tessarine::strip::testing
