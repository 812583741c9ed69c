#include "widgets/desk/QuickSettingsStore.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"

namespace tessarine::widgets::desk {

QuickSettingsStore::QuickSettingsStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                                       QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_useCustomWallpaper(defaults.boolValue(kUseCustomWallpaperKey))
    , m_coverDesktopWidgets(defaults.boolValue(kCoverDesktopWidgetsKey))
{
    const QVariant bookmark = defaults.object(kCustomWallpaperBookmarkKey);
    if (bookmark.typeId() == QMetaType::QByteArray)
        m_bookmarkData = bookmark.toByteArray();
}

QuickSettingsStore& QuickSettingsStore::shared()
{
    static auto* instance = new QuickSettingsStore(platform::UserDefaults::shared(), platform::NotificationCenter::shared());
    return *instance;
}

void QuickSettingsStore::setDesktopClutterUseCustomWallpaper(bool value)
{
    const bool changed = m_useCustomWallpaper != value;
    m_useCustomWallpaper = value;
    m_defaults.setBool(kUseCustomWallpaperKey, value);
    if (changed)
        emit desktopClutterUseCustomWallpaperChanged();
    postChanged();
}

void QuickSettingsStore::setDesktopClutterCoverDesktopWidgets(bool value)
{
    const bool changed = m_coverDesktopWidgets != value;
    m_coverDesktopWidgets = value;
    m_defaults.setBool(kCoverDesktopWidgetsKey, value);
    if (changed)
        emit desktopClutterCoverDesktopWidgetsChanged();
    postChanged();
}

void QuickSettingsStore::chooseCustomDesktopClutterWallpaper(const QByteArray& bookmarkData)
{
    m_bookmarkData = bookmarkData;
    m_defaults.setData(kCustomWallpaperBookmarkKey, bookmarkData);
    emit customDesktopClutterWallpaperBookmarkDataChanged();
    if (m_useCustomWallpaper)
        postChanged();
    else
        setDesktopClutterUseCustomWallpaper(true);
}

void QuickSettingsStore::removeCustomDesktopClutterWallpaper()
{
    m_bookmarkData.reset();
    m_defaults.remove(kCustomWallpaperBookmarkKey);
    emit customDesktopClutterWallpaperBookmarkDataChanged();
    setDesktopClutterUseCustomWallpaper(false);
}

void QuickSettingsStore::postChanged()
{
    m_notifications.post(tessarineDesktopClutterWallpaperChanged);
}

} // namespace tessarine::widgets::desk
