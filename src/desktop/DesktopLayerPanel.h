#pragma once

#include <QWidget>

class QWindow;

namespace tessarine::desktop {

// A borderless window covering one screen at the desktop's level (the desktop window type): under
// every ordinary window, dock and tray, on every virtual desktop, out of the task bar and pager, never
// focused, and transparent to the pointer so clicks reach the desktop beneath. The desktop tint and
// the desktop-clutter overlay are made of these; the overlay raises its panels and the tint lowers its
// own, so the overlay stays on top when both show.
class DesktopLayerPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesktopLayerPanel(const QRect& screenGeometry, QWidget* parent = nullptr);

    // Puts the panel on screen at its geometry, on top of or under the other windows of its layer;
    // a panel already on screen stays where it is.
    void orderFront();
    void orderBack();
    void orderOut();

    // Writes the X11 hints now; false when the program does not run on X11 or the window has no handle.
    static bool applyDesktopLayerHints(QWindow* window);
    // A compositing manager runs on the program's X11 screen, so a translucent window shows what lies
    // beneath instead of black.
    static bool compositorActive();

protected:
    bool event(QEvent* event) override;
};

} // namespace tessarine::desktop
