#pragma once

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
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<strip::StripPopover*>(window))
                delete window;
        }
    }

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
        image.save(dir + QStringLiteral("/media-") + name + QStringLiteral(".png"));
        return image;
    }
};

} // namespace tessarine::widgets::media::testing
