#pragma once

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

// Pictures of views for a person to look at, all under <build>/screenshots.
namespace tessarine::testing {

inline QString screenshotPath(const QString& name)
{
    const QString path = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/") + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

// Saves the widget as it draws itself; name may hold a subfolder. Returns the file's path.
inline QString saveScreenshot(QWidget& widget, const QString& name)
{
    const QString path = screenshotPath(name);
    widget.grab().save(path);
    return path;
}

// Saves what a person would see on the strip: the widget over a light or dark backdrop, with a margin.
inline QImage saveScreenshotOnBackdrop(QWidget& widget, const QString& name, bool dark)
{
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

} // namespace tessarine::testing
