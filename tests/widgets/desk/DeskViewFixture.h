#pragma once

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
    settings::WidgetSettingsStore store{*defaults, notifications, secrets};
    platform::MemoryPasteboard board;
    platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers{clock};
    void advanceMs(qint64 ms) { timers.advance(std::chrono::milliseconds(ms)); }

    void TearDown() override
    {
        // Popovers are windows of their own; none outlives its test.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<strip::StripPopover*>(window))
                delete window;
        }
    }

    static QByteArray png(QColor color, QSize size = QSize(8, 6)) { return pngOf(color, size); }

    // Shows a view in a top-level window of its own, as the strip would hold it.
    static void showInWindow(QWidget& view)
    {
        view.move(400, 40);
        view.show();
        view.adjustSize();
        QApplication::processEvents();
    }

    // Saves what a person would see: the widget drawn over a light or dark backdrop.
    static QImage saveScreenshot(QWidget& widget, const QString& name, bool dark = false)
    {
        QImage image(widget.size() + QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? QColor(36, 36, 38) : QColor(236, 236, 236));
        QPainter painter(&image);
        widget.render(&painter, QPoint(8, 8), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
        painter.end();
        const QString dir = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        image.save(dir + QStringLiteral("/desk-") + name + QStringLiteral(".png"));
        return image;
    }

    static void leftPress(QWidget* widget) { QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center()); }
    static void rightPress(QWidget* widget) { QTest::mousePress(widget, Qt::RightButton, {}, widget->rect().center()); }
};

} // namespace tessarine::widgets::desk::testing
