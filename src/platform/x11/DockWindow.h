#pragma once

#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>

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

enum class ScreenEdge { top, bottom, left, right };

// The band along a screen edge that a dock keeps for itself: the window manager keeps maximised and
// newly placed windows out of it. frame is the dock's rectangle in Qt's global coordinates.
struct EdgeReservation {
    ScreenEdge edge = ScreenEdge::top;
    QRect frame;
    bool operator==(const EdgeReservation&) const = default;
};

// The twelve values of _NET_WM_STRUT_PARTIAL (left, right, top, bottom, then the start and end of
// each band along its edge) for a reservation, measured from the edges of the root window of the
// given size in device pixels. All zero when the frame does not reach into the root window.
std::array<uint32_t, 12> strutPartialValues(const EdgeReservation& reservation, const QSize& rootSize,
                                            double devicePixelRatio = 1.0);

// Writes _NET_WM_STRUT_PARTIAL and _NET_WM_STRUT on the window, or removes them when there is no
// reservation. False when the application does not run on X11 or the window has no native handle.
bool setEdgeReservation(QWindow* window, const std::optional<EdgeReservation>& reservation);

} // namespace tessarine::platform
