#include "platform/x11/AppActivator.h"

#include "platform/x11/WindowSystem.h"

#include <QApplication>
#include <QWidget>

namespace tessarine::platform {

namespace {

// Windows the user works in: not the strip, the desktop layers, popups or tooltips.
bool takesFocus(const QWidget* window)
{
    if (!window->isWindow() || !window->isVisible() || window->isMinimized())
        return false;
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowDoesNotAcceptFocus))
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

} // namespace

AppActivator& AppActivator::shared()
{
    static WindowSystemAppActivator instance(WindowSystem::shared());
    return instance;
}

void WindowSystemAppActivator::activate()
{
    QWidget* target = QApplication::activeModalWidget();
    if (!target && QApplication::activeWindow() && takesFocus(QApplication::activeWindow()))
        target = QApplication::activeWindow();
    if (!target) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (takesFocus(window)) {
                target = window;
                break;
            }
        }
    }
    if (target)
        activateWindow(target);
}

void WindowSystemAppActivator::activateWindow(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    window = window->window();
    window->raise();
    window->activateWindow();
    if (m_windows.isAvailable())
        m_windows.activate(static_cast<WindowId>(window->winId()));
}

} // namespace tessarine::platform
