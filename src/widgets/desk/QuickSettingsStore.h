#pragma once

#include "settings/DesktopClutterSettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace tessarine::platform {
class NotificationCenter;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::desk {

// Posted with no sender and no user info whenever one of the desktop-clutter options changes.
inline const QString tessarineDesktopClutterWallpaperChanged = settings::desktopClutter::kWallpaperChanged;

// The one-click controls of the quick controls widget, in the order the strip and the page show them.
enum class QuickSettingType { darkMode, preventSleep, microphone, closeAllWindows, hideDesktopClutter };

inline constexpr std::array<QuickSettingType, 5> kAllQuickSettingTypes{
    QuickSettingType::darkMode, QuickSettingType::preventSleep, QuickSettingType::microphone,
    QuickSettingType::closeAllWindows, QuickSettingType::hideDesktopClutter};

QString rawValue(QuickSettingType type);
std::optional<QuickSettingType> quickSettingTypeFromRawValue(const QString& raw);
QString title(QuickSettingType type);
// The symbols a control draws when on and when off.
QString onSymbol(QuickSettingType type);
QString offSymbol(QuickSettingType type);
inline size_t qHash(QuickSettingType type, size_t seed = 0)
{
    return ::qHash(int(type), seed);
}

// The quick controls' configuration: which controls the strip shows, and the desktop-clutter cover's
// options, which the overlay reads. Every assignment writes through to the preferences.
class QuickSettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool desktopClutterUseCustomWallpaper READ desktopClutterUseCustomWallpaper WRITE
                   setDesktopClutterUseCustomWallpaper NOTIFY desktopClutterUseCustomWallpaperChanged)
    Q_PROPERTY(bool desktopClutterCoverDesktopWidgets READ desktopClutterCoverDesktopWidgets WRITE
                   setDesktopClutterCoverDesktopWidgets NOTIFY desktopClutterCoverDesktopWidgetsChanged)

public:
    static inline const QString kEnabledKey = QStringLiteral("tessarine_quicksettings_enabled");
    // True while the desktop clutter is hidden; the quick control flips it.
    static inline const QString kHiddenMirrorKey = settings::desktopClutter::kHiddenMirrorKey;
    static inline const QString kUseCustomWallpaperKey = settings::desktopClutter::kUseCustomWallpaperKey;
    static inline const QString kCoverDesktopWidgetsKey = settings::desktopClutter::kCoverDesktopWidgetsKey;
    static inline const QString kCustomWallpaperBookmarkKey = settings::desktopClutter::kCustomWallpaperBookmarkKey;

    QuickSettingsStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                       QObject* parent = nullptr);

    static QuickSettingsStore& shared();

    QSet<QuickSettingType> enabledTypes() const { return m_enabledTypes; }
    // Writes the key on every assignment, also an unchanged one.
    void setEnabledTypes(const QSet<QuickSettingType>& types);
    void setEnabled(QuickSettingType type, bool enabled);
    // The enabled controls in their fixed order.
    QList<QuickSettingType> visibleTypes() const;

    bool desktopClutterUseCustomWallpaper() const { return m_useCustomWallpaper; }
    // Every assignment writes and posts, also an unchanged value.
    void setDesktopClutterUseCustomWallpaper(bool value);

    bool desktopClutterCoverDesktopWidgets() const { return m_coverDesktopWidgets; }
    void setDesktopClutterCoverDesktopWidgets(bool value);

    // The bookmark of the custom picture; none when no picture was chosen.
    std::optional<QByteArray> customDesktopClutterWallpaperBookmarkData() const { return m_bookmarkData; }
    // The custom picture's path, or empty when none is stored or its bookmark no longer resolves.
    QString customDesktopClutterWallpaperPath() const;
    // Makes the file the cover picture and turns the custom picture on, posting exactly once. A file
    // that cannot be bookmarked changes nothing.
    void setCustomDesktopClutterWallpaper(const QUrl& url);
    // Forgets the picture and turns the custom option off.
    void clearCustomDesktopClutterWallpaper();

signals:
    void enabledTypesChanged();
    void desktopClutterUseCustomWallpaperChanged();
    void desktopClutterCoverDesktopWidgetsChanged();
    void customDesktopClutterWallpaperBookmarkDataChanged();

private:
    void writeEnabledTypes();
    void postChanged();

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_notifications;
    QSet<QuickSettingType> m_enabledTypes;
    bool m_useCustomWallpaper = false;
    bool m_coverDesktopWidgets = false;
    std::optional<QByteArray> m_bookmarkData;
};

} // namespace tessarine::widgets::desk
