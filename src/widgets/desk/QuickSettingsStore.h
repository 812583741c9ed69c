#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace tessarine::platform {
class NotificationCenter;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::desk {

// Posted with no sender and no user info whenever one of the desktop-clutter options changes.
inline const QString tessarineDesktopClutterWallpaperChanged = QStringLiteral("tessarineDesktopClutterWallpaperChanged");

// The quick controls' desktop-clutter options. The overlay reads them; only the quick controls write.
class QuickSettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool desktopClutterUseCustomWallpaper READ desktopClutterUseCustomWallpaper WRITE
                   setDesktopClutterUseCustomWallpaper NOTIFY desktopClutterUseCustomWallpaperChanged)
    Q_PROPERTY(bool desktopClutterCoverDesktopWidgets READ desktopClutterCoverDesktopWidgets WRITE
                   setDesktopClutterCoverDesktopWidgets NOTIFY desktopClutterCoverDesktopWidgetsChanged)

public:
    // True while the desktop clutter is hidden; the quick control flips it.
    static inline const QString kHiddenMirrorKey = QStringLiteral("tessarine_desktop_clutter_hidden_mirror");
    static inline const QString kUseCustomWallpaperKey = QStringLiteral("tessarine_desktop_clutter_use_custom_wallpaper");
    static inline const QString kCoverDesktopWidgetsKey = QStringLiteral("tessarine_desktop_clutter_cover_desktop_widgets");
    static inline const QString kCustomWallpaperBookmarkKey = QStringLiteral("tessarine_desktop_clutter_custom_wallpaper_bookmark");

    QuickSettingsStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                       QObject* parent = nullptr);

    static QuickSettingsStore& shared();

    bool desktopClutterUseCustomWallpaper() const { return m_useCustomWallpaper; }
    // Every assignment writes and posts, also an unchanged value.
    void setDesktopClutterUseCustomWallpaper(bool value);

    bool desktopClutterCoverDesktopWidgets() const { return m_coverDesktopWidgets; }
    void setDesktopClutterCoverDesktopWidgets(bool value);

    // The bookmark of the custom picture; none when no picture was chosen.
    std::optional<QByteArray> customDesktopClutterWallpaperBookmarkData() const { return m_bookmarkData; }
    // Stores the bookmark, then posts when the custom option is already on, else turns it on.
    void chooseCustomDesktopClutterWallpaper(const QByteArray& bookmarkData);
    // Forgets the picture and turns the custom option off.
    void removeCustomDesktopClutterWallpaper();

signals:
    void desktopClutterUseCustomWallpaperChanged();
    void desktopClutterCoverDesktopWidgetsChanged();
    void customDesktopClutterWallpaperBookmarkDataChanged();

private:
    void postChanged();

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_notifications;
    bool m_useCustomWallpaper = false;
    bool m_coverDesktopWidgets = false;
    std::optional<QByteArray> m_bookmarkData;
};

} // namespace tessarine::widgets::desk
