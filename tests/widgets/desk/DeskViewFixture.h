/*
 * Builds the surroundings a desk view needs in a test, along with the presses and pictures used on
 * it. The settings store is made over the in-memory preferences, notification centre and secret
 * store, and the timer queue over the fake clock, so advanceMs moves a test's time without waiting
 * for it. Screenshots and showing in a window pass to the shared helpers, and popovers still open
 * are deleted when the test ends.
 */
#pragma once

#include "support/Screenshots.h"
#include "platform/clipboard/Pasteboard.h"
#include "platform/clock/Clock.h"
#include "support/FakeTimerQueue.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace tessarine::widgets::desk::testing {

// PNG bytes of a picture of one colour.
inline QByteArray pngOf(QColor color, QSize size = QSize(8, 6))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Isolated settings, an in-process clipboard and a fake timer queue for the desk views.
class DeskViewTest : public ::testing::Test {
protected:
    tessarine::testing::TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    // Members are built in the order declared and destroyed in reverse, so the three objects
    // passed here must stay above the store.
    settings::WidgetSettingsStore store{*defaults, notifications, secrets};
    platform::MemoryPasteboard board;
    platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers{clock};
    void advanceMs(qint64 ms) { timers.advance(std::chrono::milliseconds(ms)); }

    // gtest calls this before the fixture's members are destroyed, so the popovers go while the
    // store and clock still exist. The list of windows is returned by value, so deleting one does
    // not disturb the loop.
    void TearDown() override
    {
        // Popovers are windows of their own; none outlives its test.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<strip::StripPopover*>(window))
                delete window;
        }
    }

    static QByteArray png(QColor color, QSize size = QSize(8, 6)) { return pngOf(color, size); }

    static void showInWindow(QWidget& view) { tessarine::testing::showInWindow(view); }
    static QImage saveScreenshot(QWidget& widget, const QString& name, bool dark = false)
    {
        return tessarine::testing::saveScreenshotOnBackdrop(widget, QStringLiteral("desk-") + name, dark);
    }

    static void leftPress(QWidget* widget) { QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center()); }
    static void rightPress(QWidget* widget) { QTest::mousePress(widget, Qt::RightButton, {}, widget->rect().center()); }
};

} // namespace tessarine::widgets::desk::testing
