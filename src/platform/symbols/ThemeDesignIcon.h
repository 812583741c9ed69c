#pragma once

#include <QIcon>

namespace tessarine::platform {

// An icon theme's picture, always drawn from one of the theme's own designs for a plain (1x) size at
// least as large as what is drawn, scaled down to it.
//
// Themes draw files and applications twice: as coloured pages from 32 pixels up, and as thin line art
// for 16 and 22 pixels, in a grey made for light backgrounds. They also keep the line art in @2x and
// @3x folders for sharp screens. Asked for a size between two designs (40 or 48 device pixels, or most
// sizes on a 1.5x or 2x screen), Qt's theme lookup takes such a folder, and a 48-pixel file or
// application icon comes out as a few grey lines: faint on a light window, nearly gone on a dark one.
//
// A null icon, or one no theme drew (no size is known), is handed back as it is.
QIcon wholeDesignIcon(const QIcon& themed);

} // namespace tessarine::platform
