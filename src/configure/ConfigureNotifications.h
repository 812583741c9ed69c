#pragma once

#include <QString>

namespace tessarine::configure {

// Posted by anyone who wants the configure window, with no sender. User info may carry
// kConfigureWidgetIdKey: a widget id, "focusgroups" or "settings".
inline const QString tessarineOpenSettings = QStringLiteral("tessarineOpenSettings");
// Posted by the window controller once the window is up, with kConfigureWidgetIdKey.
inline const QString tessarineConfigureSelectWidget = QStringLiteral("tessarineConfigureSelectWidget");
// Posted by the window controller each time the window is shown or brought forward; no user info.
inline const QString tessarineConfigureWindowDidAppear = QStringLiteral("tessarineConfigureWindowDidAppear");

inline const QString kConfigureWidgetIdKey = QStringLiteral("configureWidgetId");

// Fixed selection values of the configure window besides widget ids.
inline const QString kFocusGroupsPageId = QStringLiteral("focusgroups");
inline const QString kSettingsPageId = QStringLiteral("settings");

} // namespace tessarine::configure
