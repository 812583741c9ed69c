/*
 * Keeps the user's choice of quick controls and the desktop cover's wallpaper settings in memory,
 * and writes each change to the user defaults at once. The constructor loads the stored values,
 * and afterwards getters answer from the members. Changes go out as Qt signals, and those touching
 * the wallpaper or the cover also post one shared notification. A static table gives each control
 * its stored name, title and symbols.
 */
#include "widgets/desk/QuickSettingsStore.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"

namespace tessarine::widgets::desk {

namespace {

struct TypeInfo {
    QuickSettingType type;
    // Written to the defaults and matched exactly on loading, so changing one makes entries
    // already saved under the old name unrecognised.
    const char* raw;
    const char* title;
    // For the microphone, on means live rather than muted.
    const char* on;
    const char* off;
};

// info() indexes this table by the enum's integer value, so the rows must follow the enum's order,
// and a new control needs its row at the same position.
constexpr TypeInfo kTypes[] = {
    {QuickSettingType::darkMode, "dark_mode", "Dark Mode", "moon.fill", "sun.max.fill"},
    {QuickSettingType::preventSleep, "prevent_sleep", "Prevent Sleep", "cup.and.saucer.fill", "cup.and.saucer"},
    {QuickSettingType::microphone, "microphone", "Microphone", "mic.fill", "mic.slash.fill"},
    {QuickSettingType::closeAllWindows, "close_all_windows", "Minimize All Windows",
     "arrow.down.right.and.arrow.up.left", "arrow.down.right.and.arrow.up.left"},
    {QuickSettingType::hideDesktopClutter, "hide_desktop_clutter", "Hide Desktop Clutter", "eye.slash", "eye"},
};

const TypeInfo& info(QuickSettingType type)
{
    return kTypes[int(type)];
}

// The stored object as a Bool; anything else reads as false.
bool storedBool(const platform::UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.object(key);
    // The type is checked first because QVariant would convert other values: a stored integer 1 or
    // the string "true" would otherwise count as true.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

QString rawValue(QuickSettingType type)
{
    return QString::fromLatin1(info(type).raw);
}

std::optional<QuickSettingType> quickSettingTypeFromRawValue(const QString& raw)
{
    // The match is case-sensitive, so "Dark_Mode" finds nothing.
    for (const TypeInfo& entry : kTypes) {
        if (raw == QLatin1String(entry.raw))
            return entry.type;
    }
    return std::nullopt;
}

QString title(QuickSettingType type)
{
    return QString::fromLatin1(info(type).title);
}

QString onSymbol(QuickSettingType type)
{
    return QString::fromLatin1(info(type).on);
}

QString offSymbol(QuickSettingType type)
{
    return QString::fromLatin1(info(type).off);
}

QuickSettingsStore::QuickSettingsStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                                       QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_useCustomWallpaper(storedBool(defaults, kUseCustomWallpaperKey))
    , m_coverDesktopWidgets(storedBool(defaults, kCoverDesktopWidgetsKey))
{
    // A missing list enables every control, while a stored empty list means the user turned them
    // all off. Unknown names are skipped and vanish from the defaults at the next write;
    // duplicates collapse in the set.
    if (const std::optional<QStringList> stored = defaults.stringArray(kEnabledKey)) {
        for (const QString& raw : *stored) {
            if (const auto type = quickSettingTypeFromRawValue(raw))
                m_enabledTypes.insert(*type);
        }
    } else {
        m_enabledTypes = QSet<QuickSettingType>(kAllQuickSettingTypes.begin(), kAllQuickSettingTypes.end());
    }
    const QVariant bookmark = defaults.object(kCustomWallpaperBookmarkKey);
    if (bookmark.typeId() == QMetaType::QByteArray)
        m_bookmarkData = bookmark.toByteArray();
}

QuickSettingsStore& QuickSettingsStore::shared()
{
    // Created on first use and never deleted, so its destructor does not run at exit.
    static auto* instance =
        new QuickSettingsStore(platform::UserDefaults::shared(), platform::NotificationCenter::shared());
    return *instance;
}

void QuickSettingsStore::setEnabledTypes(const QSet<QuickSettingType>& types)
{
    // Compared before the assignment, since afterwards the two sets would be equal. The list is
    // written either way; only the signal depends on a change.
    const bool changed = types != m_enabledTypes;
    m_enabledTypes = types;
    writeEnabledTypes();
    if (changed)
        emit enabledTypesChanged();
}

void QuickSettingsStore::setEnabled(QuickSettingType type, bool enabled)
{
    if (enabled)
        m_enabledTypes.insert(type);
    else
        m_enabledTypes.remove(type);
    writeEnabledTypes();
    // Unlike setEnabledTypes(), this signals even when the control already had that state.
    emit enabledTypesChanged();
}

QList<QuickSettingType> QuickSettingsStore::visibleTypes() const
{
    QList<QuickSettingType> result;
    // Walks the fixed list because a QSet has no dependable order; both the row of buttons and the
    // stored list take their order from here.
    for (QuickSettingType type : kAllQuickSettingTypes) {
        if (m_enabledTypes.contains(type))
            result.append(type);
    }
    return result;
}

void QuickSettingsStore::writeEnabledTypes()
{
    QStringList raw;
    // The stored order carries no meaning; the fixed order keeps the file steady between launches.
    for (QuickSettingType type : visibleTypes())
        raw.append(rawValue(type));
    m_defaults.setStringArray(kEnabledKey, raw);
}

void QuickSettingsStore::setDesktopClutterUseCustomWallpaper(bool value)
{
    const bool changed = m_useCustomWallpaper != value;
    m_useCustomWallpaper = value;
    m_defaults.setBool(kUseCustomWallpaperKey, value);
    if (changed)
        emit desktopClutterUseCustomWallpaperChanged();
    // Posted even when the value stays the same; clearCustomDesktopClutterWallpaper() relies on
    // this to announce a removed picture while the switch is already off.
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

QString QuickSettingsStore::customDesktopClutterWallpaperPath() const
{
    // The bookmark is resolved anew on each call. The result is empty both when no picture was
    // chosen and when the bookmark does not resolve.
    if (!m_bookmarkData)
        return {};
    const auto resolved = platform::Bookmarks::resolve(*m_bookmarkData);
    return resolved ? resolved->path : QString();
}

void QuickSettingsStore::setCustomDesktopClutterWallpaper(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // Access is opened before the bookmark is made and closed at the end only if it was really
    // started, so the two calls stay paired.
    const bool accessing = platform::Bookmarks::startAccessing(path);
    const auto bookmark = platform::Bookmarks::create(url);
    // When no bookmark can be made, the earlier picture and the switch stay as they were and
    // nothing is announced.
    if (bookmark) {
        m_bookmarkData = *bookmark;
        m_defaults.setData(kCustomWallpaperBookmarkKey, *bookmark);
        emit customDesktopClutterWallpaperBookmarkDataChanged();
        // Choosing a picture also turns its use on. Either branch posts the notification exactly
        // once, because the setter posts it itself, and by then the new bookmark is in place for
        // listeners that ask for the path.
        if (m_useCustomWallpaper)
            postChanged();
        else
            setDesktopClutterUseCustomWallpaper(true);
    }
    if (accessing)
        platform::Bookmarks::stopAccessing(path);
}

void QuickSettingsStore::clearCustomDesktopClutterWallpaper()
{
    // Dropped before the switch is turned off, so listeners woken by the setter's notification
    // already get an empty path.
    m_bookmarkData.reset();
    m_defaults.remove(kCustomWallpaperBookmarkKey);
    emit customDesktopClutterWallpaperBookmarkDataChanged();
    setDesktopClutterUseCustomWallpaper(false);
}

void QuickSettingsStore::postChanged()
{
    // Only the name is posted, so a listener has to read the current values back from the store.
    m_notifications.post(tessarineDesktopClutterWallpaperChanged);
}

} // namespace tessarine::widgets::desk

#include "moc_QuickSettingsStore.cpp"
