#include "platform/x11/AppActivator.h"

#include "platform/x11/WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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

// Asks the window manager to activate a window once it has mapped it: a request for a window it does
// not manage yet is dropped.
class ActivateWhenMapped final : public QObject {
public:
    ActivateWhenMapped(QWindow* window, WindowSystem& windows) : QObject(window), m_window(window), m_windows(windows)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return QObject::eventFilter(watched, event);
        // A window hidden before it was mapped was not asked for again when it shows later.
        if (event->type() == QEvent::Hide) {
            finish();
        } else if (event->type() == QEvent::Expose && m_window->isExposed()) {
            m_windows.activate(static_cast<WindowId>(m_window->winId()));
            finish();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Out of the window's children at once, so a new request made before this is deleted is kept.
    void finish()
    {
        m_window->removeEventFilter(this);
        setParent(nullptr);
        deleteLater();
    }

    QWindow* m_window;
    WindowSystem& m_windows;
};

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
    // The toolkit's own request ends in a round trip to the display, which holds this thread for as
    // long as the display is busy (a window just mapped is painted and composited then): the window
    // manager is asked directly instead, and nothing here waits for its answer.
    QWindow* handle = window->windowHandle();
    if (!m_windows.isAvailable() || !handle) {
        window->activateWindow();
        return;
    }
    if (handle->isExposed())
        m_windows.activate(static_cast<WindowId>(handle->winId()));
    else if (!handle->findChild<ActivateWhenMapped*>(QString(), Qt::FindDirectChildrenOnly))
        new ActivateWhenMapped(handle, m_windows);
}

} // namespace tessarine::platform
