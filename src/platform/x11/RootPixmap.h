#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace tessarine::platform {

// The desktop's picture as window managers' desktops set it (feh, nitrogen, xsetbg, hsetroot): a pixmap
// kept on the server and named on the root window in _XROOTPMAP_ID, or in ESETROOT_PMAP_ID by older
// setters. The window system's reading thread keeps which pixmap is named; its picture is read here
// over a connection of its own, so on a worker thread. An empty display name means $DISPLAY.

// That pixmap's picture, read whole from the server (as big as the screen, at most): a null image when
// it is gone, is not the root's depth, or is larger than any screen could be.
QImage readRootPixmap(uint32_t pixmap, const QByteArray& displayName = {});

} // namespace tessarine::platform
