#pragma once

class QWidget;
class QWindow;

namespace tessarine::platform {

// Makes a top-level widget behave like a desktop strip: frameless, kept above other windows, on every
// desktop, and never given keyboard focus or activation, so the user's window stays active while the
// strip is clicked. On X11 the window is typed _NET_WM_WINDOW_TYPE_DOCK, sticky and above, with
// _NET_WM_DESKTOP = all desktops and WM_HINTS input = false; the hints are put back every time the
// window is shown, because a window manager drops a window's state when it is withdrawn. On other
// platforms only the Qt flags apply.
void makeDockWindow(QWidget* widget);

// Writes the dock hints on the window's X11 window now. Before the window is mapped this sets the
// properties directly; on a mapped window it asks the window manager through client messages.
// Returns false when the application does not run on X11 or the window has no native handle yet.
bool applyDockHints(QWindow* window);

} // namespace tessarine::platform
