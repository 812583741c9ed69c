#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace tessarine::platform {

class X11Connection;

// The desktop settings a settings daemon publishes on X11 (XSETTINGS: "Net/ThemeName",
// "Net/SoundThemeName", ...), read from the owner of the screen's _XSETTINGS_S<n> selection.

// Decodes the _XSETTINGS_SETTINGS property: integers become int, strings QString, colours QColor. A
// truncated or malformed blob yields the settings decoded before the fault.
QVariantMap parseXSettings(const QByteArray& blob);

// The current settings, or an empty map when no settings daemon runs (or there is no X connection).
QVariantMap readXSettings(X11Connection& x);

} // namespace tessarine::platform
