#pragma once

#include "strip/StripNotifications.h"

#include <QString>

namespace tessarine::configure {

// The request that opens the window belongs to the shell, so that widgets can post it.
using strip::kConfigureWidgetIdKey;
using strip::tessarineOpenSettings;

// Posted by the window controller once the window is up, with kConfigureWidgetIdKey.
inline const QString tessarineConfigureSelectWidget = QStringLiteral("tessarineConfigureSelectWidget");
// Posted by the window controller each time the window is shown or brought forward; no user info.
inline const QString tessarineConfigureWindowDidAppear = QStringLiteral("tessarineConfigureWindowDidAppear");

// Fixed selection values of the configure window besides widget ids.
inline const QString kFocusGroupsPageId = QStringLiteral("focusgroups");
inline const QString kSettingsPageId = QStringLiteral("settings");

} // namespace tessarine::configure
