#pragma once

#include "platform/symbols/SymbolRenderings.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <utility>

// Pictures of views for a person to look at, all under <build>/screenshots.
namespace tessarine::testing {

inline QString screenshotPath(const QString& name)
{
    const QString path = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/") + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

// Symbols are drawn on the workers, asked for by a view's first paint: the widget is painted once and
// the symbols it asked for are waited for (a bound in seconds, for a busy machine), so a picture shows
// what a person sees a moment later.
inline void drawSymbols(QWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    for (int round = 0; round < 3; ++round) {
        widget.grab();
        QApplication::processEvents();
        if (!platform::SymbolRenderings::shared().isBusy())
            return;
        while (platform::SymbolRenderings::shared().isBusy() && waited.elapsed() < 60'000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        QApplication::processEvents();
    }
}

// Saves the widget as it draws itself; name may hold a subfolder. Returns the file's path.
inline QString saveScreenshot(QWidget& widget, const QString& name)
{
    drawSymbols(widget);
    const QString path = screenshotPath(name);
    widget.grab().save(path);
    return path;
}

// Saves what a person would see on the strip: the widget over a light or dark backdrop, with a margin.
inline QImage saveScreenshotOnBackdrop(QWidget& widget, const QString& name, bool dark)
{
    drawSymbols(widget);
    QImage image(widget.size() + QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    image.fill(dark ? QColor(36, 36, 38) : QColor(236, 236, 236));
    QPainter painter(&image);
    widget.render(&painter, QPoint(8, 8), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    painter.end();
    image.save(screenshotPath(name));
    return image;
}

// Shows a view in a top-level window of its own, as the strip would hold it.
inline void showInWindow(QWidget& view)
{
    view.move(400, 40);
    view.show();
    view.adjustSize();
    QApplication::processEvents();
}

// The strip's items, left to right, as spans of x found in the screen's pixels: each item sits on a
// capsule that differs from the strip's own background, and items are further apart than kGap.
inline QList<std::pair<int, int>> stripItemSpans(const QRect& strip)
{
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, strip.x(), strip.y(), strip.width(), strip.height()).toImage();
    if (image.isNull())
        return {};
    const QRgb background = image.pixel(image.width() - 1, image.height() / 2);
    auto differs = [&](int x) {
        int count = 0;
        for (int y = 2; y < image.height() - 2; ++y) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background))
                    + std::abs(qBlue(p) - qBlue(background))
                > 24)
                ++count;
        }
        return count >= 2;
    };
    QList<std::pair<int, int>> spans;
    int start = -1;
    int lastContent = -100;
    constexpr int kGap = 6;
    for (int x = 0; x <= image.width(); ++x) {
        const bool content = x < image.width() && differs(x);
        if (content) {
            if (start < 0)
                start = x;
            lastContent = x;
        } else if (start >= 0 && x - lastContent > kGap) {
            spans.append({strip.x() + start, strip.x() + lastContent});
            start = -1;
        }
    }
    return spans;
}

} // namespace tessarine::testing
