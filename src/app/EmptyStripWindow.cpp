/*
 * Places and paints a fixed-height strip along the top of the primary screen. Construction, a new
 * primary screen, a removed screen and a geometry change of the watched screen all lead to
 * placeOnPrimaryScreen, which sets size and position and has watchScreen move the geometry
 * connection to the current screen.
 */
#include "app/EmptyStripWindow.h"

#include "platform/x11/DockWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace tessarine::app {

namespace {
const QColor kFill(28, 29, 34);
const QColor kHighlight(255, 255, 255, 28);
const QColor kShade(0, 0, 0, 90);
} // namespace

EmptyStripWindow::EmptyStripWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tessarineStrip"));
    setWindowTitle(QStringLiteral("Tessarine"));
    platform::makeDockWindow(this);
    // Without a compositor a translucent window shows garbage behind it, so the fill is opaque and
    // only looks like glass.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &EmptyStripWindow::placeOnPrimaryScreen);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &EmptyStripWindow::placeOnPrimaryScreen);
    placeOnPrimaryScreen();
}

QRect EmptyStripWindow::frameForScreen(const QRect& screenGeometry)
{
    return {screenGeometry.x(), screenGeometry.y(), screenGeometry.width(), kThickness};
}

void EmptyStripWindow::placeOnPrimaryScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    watchScreen(screen);
    // With no screen, a stand-by geometry gives a strip of 1920 by 30 at the origin.
    const QRect frame = frameForScreen(screen ? screen->geometry() : QRect(0, 0, 1920, 1080));
    setFixedSize(frame.size());
    move(frame.topLeft());
}

void EmptyStripWindow::watchScreen(QScreen* screen)
{
    // Connecting the same screen again would run the placement twice for one geometry change.
    if (screen == m_watchedScreen)
        return;
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = screen;
    if (screen)
        connect(screen, &QScreen::geometryChanged, this, &EmptyStripWindow::placeOnPrimaryScreen);
}

void EmptyStripWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kFill.lighter(118));
    gradient.setColorAt(1, kFill);
    // WA_OpaquePaintEvent stops Qt from clearing the background, so this fill has to cover the
    // whole widget before the edge lines go on top.
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, 0, width(), 1), kHighlight);
    painter.fillRect(QRect(0, height() - 1, width(), 1), kShade);
}

} // namespace tessarine::app
