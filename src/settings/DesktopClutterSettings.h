#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The desktop-clutter cover's own preferences: the quick controls set them, the cover reads them.
namespace tessarine::settings::desktopClutter {

// True while the desktop clutter is hidden; the quick control flips it.
inline const QString kHiddenMirrorKey = QStringLiteral("tessarine_desktop_clutter_hidden_mirror");
inline const QString kUseCustomWallpaperKey = QStringLiteral("tessarine_desktop_clutter_use_custom_wallpaper");
inline const QString kCoverDesktopWidgetsKey = QStringLiteral("tessarine_desktop_clutter_cover_desktop_widgets");
inline const QString kCustomWallpaperBookmarkKey =
    QStringLiteral("tessarine_desktop_clutter_custom_wallpaper_bookmark");
// Posted after the picture settings changed.
inline const QString kWallpaperChanged = QStringLiteral("tessarineDesktopClutterWallpaperChanged");

// A flag counts only when stored as one.
inline bool storedFlag(const platform::UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.object(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

inline bool useCustomWallpaper(const platform::UserDefaults& defaults)
{
    return storedFlag(defaults, kUseCustomWallpaperKey);
}

inline bool coverDesktopWidgets(const platform::UserDefaults& defaults)
{
    return storedFlag(defaults, kCoverDesktopWidgetsKey);
}

inline std::optional<QByteArray> customWallpaperBookmark(const platform::UserDefaults& defaults)
{
    const QVariant bookmark = defaults.object(kCustomWallpaperBookmarkKey);
    if (bookmark.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return bookmark.toByteArray();
}

} // namespace tessarine::settings::desktopClutter
