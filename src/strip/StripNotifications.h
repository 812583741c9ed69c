#pragma once

#include <QString>

namespace tessarine::strip {

// Posted by the strip view with its size: user info "height" always, "width" only in the dock style
// once the dock chrome was measured. The panel controller sizes the panel from it.
inline const QString tessarineMenuBarStripLayoutChanged = QStringLiteral("tessarineMenuBarStripLayoutChanged");

// Posted with no sender and no user info when the desktop's light or dark look changes, and once when
// the strip is first shown.
inline const QString tessarineMenuBarAppearanceDidChange = QStringLiteral("tessarineMenuBarAppearanceDidChange");

// Posted by anyone who wants the configure window, with no sender. User info may carry
// kConfigureWidgetIdKey: a widget id (the window shows that widget's page), "focusgroups" or "settings".
// The configure window observes it; widgets post it to open their own page.
inline const QString tessarineOpenSettings = QStringLiteral("tessarineOpenSettings");
inline const QString kConfigureWidgetIdKey = QStringLiteral("configureWidgetId");

} // namespace tessarine::strip
