#pragma once

#include <QString>

namespace tessarine::strip {

// Posted by the strip view with its size: user info "height" always, "width" only in the dock style
// once the dock chrome was measured. The panel controller sizes the panel from it.
inline const QString tessarineMenuBarStripLayoutChanged = QStringLiteral("tessarineMenuBarStripLayoutChanged");

// Posted with no sender and no user info when the desktop's light or dark look changes, and once when
// the strip is first shown.
inline const QString tessarineMenuBarAppearanceDidChange = QStringLiteral("tessarineMenuBarAppearanceDidChange");

} // namespace tessarine::strip
