/*
 * Supplies the media view tests with settings kept in memory, a temporary home, a fake clock and a
 * two-coloured test picture. GoogleTest builds the fixture anew for each test, so no setting
 * carries over. The store is made from the defaults, notifications and secrets declared before it,
 * so that order must stay.
 */
#pragma once

#include "support/Screenshots.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tessarine::widgets::media::testing {

// A picture of two colours side by side: left half `left`, right half `right`.
inline QImage halves(QColor left, QColor right, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), left);
    // The right half takes what the integer division leaves over, so an odd width is still fully
    // painted: 65 gives 32 and 33.
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
    return image;
}

// Isolated settings and a temporary home for the media views.
class MediaViewTest : public ::testing::Test {
protected:
    tessarine::testing::TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, notifications, secrets};
    platform::FakeClock clock;

    void TearDown() override
    {
        // Popovers are windows of their own and may outlive the test body. They are deleted here,
        // while the fixture's store still exists.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<strip::StripPopover*>(window))
                delete window;
        }
    }

    static void showInWindow(QWidget& view) { tessarine::testing::showInWindow(view); }
    static QImage saveScreenshot(QWidget& widget, const QString& name, bool dark = false)
    {
        return tessarine::testing::saveScreenshotOnBackdrop(widget, QStringLiteral("media-") + name, dark);
    }
};

} // namespace tessarine::widgets::media::testing
