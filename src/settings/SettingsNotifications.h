#pragma once

#include <QString>

namespace tessarine::settings {

// Posted with no sender and no user info when a strip-level setting changes in a way the strip panel
// must re-lay out for (position, offsets, auto-hide, style).
inline const QString tessarineSettingsDidChange = QStringLiteral("tessarineSettingsDidChange");

// Posted with no sender and no user info when what the strip shows changes: its style, scale,
// magnification, focus groups, separators. Also posted outside the settings store.
inline const QString tessarineWidgetSettingsDidChange = QStringLiteral("tessarineWidgetSettingsDidChange");

} // namespace tessarine::settings
