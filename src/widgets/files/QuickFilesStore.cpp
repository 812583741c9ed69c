#include "widgets/files/QuickFilesStore.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/WidgetSettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace tessarine::widgets::files {

namespace {

bool isStoredInteger(const QVariant& value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
}

bool isStoredData(const QVariant& value)
{
    return value.typeId() == QMetaType::QByteArray;
}

QString homeFolderName(QuickFileFolder folder)
{
    switch (folder) {
    case QuickFileFolder::documents:
        return QStringLiteral("Documents");
    case QuickFileFolder::downloads:
        return QStringLiteral("Downloads");
    case QuickFileFolder::desktop:
    case QuickFileFolder::screenshots:
        return QStringLiteral("Desktop");
    }
    return {};
}

QStandardPaths::StandardLocation standardLocation(QuickFileFolder folder)
{
    switch (folder) {
    case QuickFileFolder::documents:
        return QStandardPaths::DocumentsLocation;
    case QuickFileFolder::downloads:
        return QStandardPaths::DownloadLocation;
    case QuickFileFolder::desktop:
    case QuickFileFolder::screenshots:
        break;
    }
    return QStandardPaths::DesktopLocation;
}

} // namespace

const QList<QuickFileFolder>& allQuickFileFolders()
{
    static const QList<QuickFileFolder> folders = {QuickFileFolder::documents, QuickFileFolder::downloads,
                                                   QuickFileFolder::desktop, QuickFileFolder::screenshots};
    return folders;
}

QString rawValue(QuickFileFolder folder)
{
    switch (folder) {
    case QuickFileFolder::documents:
        return QStringLiteral("documents");
    case QuickFileFolder::downloads:
        return QStringLiteral("downloads");
    case QuickFileFolder::desktop:
        return QStringLiteral("desktop");
    case QuickFileFolder::screenshots:
        return QStringLiteral("screenshots");
    }
    return {};
}

std::optional<QuickFileFolder> quickFileFolderFromRawValue(const QString& raw)
{
    for (QuickFileFolder folder : allQuickFileFolders()) {
        if (rawValue(folder) == raw)
            return folder;
    }
    return std::nullopt;
}

QString displayName(QuickFileFolder folder)
{
    return folder == QuickFileFolder::screenshots ? QStringLiteral("Screenshots") : homeFolderName(folder);
}

QString symbolName(QuickFileFolder folder)
{
    switch (folder) {
    case QuickFileFolder::documents:
        return QStringLiteral("doc.fill");
    case QuickFileFolder::downloads:
        return QStringLiteral("arrow.down.circle.fill");
    case QuickFileFolder::desktop:
        return QStringLiteral("menubar.dock.rectangle");
    case QuickFileFolder::screenshots:
        return QStringLiteral("camera.viewfinder");
    }
    return {};
}

QuickFileFolder bookmarkFolder(QuickFileFolder folder)
{
    return folder == QuickFileFolder::screenshots ? QuickFileFolder::desktop : folder;
}

QUrl defaultURL(QuickFileFolder folder)
{
    const QString home = QDir::homePath();
    QString location = QStandardPaths::writableLocation(standardLocation(folder));
    // Without a user-directories entry some setups answer the home folder itself.
    if (location.isEmpty() || QDir::cleanPath(location) == QDir::cleanPath(home))
        location = home + QLatin1Char('/') + homeFolderName(folder);
    return QUrl::fromLocalFile(location);
}

bool isShownInWidget(QuickFileFolder folder, const settings::WidgetSettingsStore& store)
{
    switch (folder) {
    case QuickFileFolder::documents:
        return store.quickFilesShowDocuments();
    case QuickFileFolder::downloads:
        return store.quickFilesShowDownloads();
    case QuickFileFolder::desktop:
        return store.quickFilesShowDesktop();
    case QuickFileFolder::screenshots:
        return store.quickFilesShowScreenshots();
    }
    return false;
}

QList<QuickFileFolder> enabledFolders(const settings::WidgetSettingsStore& store)
{
    QList<QuickFileFolder> enabled;
    for (QuickFileFolder folder : allQuickFileFolders()) {
        if (isShownInWidget(folder, store))
            enabled.append(folder);
    }
    return enabled;
}

QString rawValue(FolderSortOrder order)
{
    return order == FolderSortOrder::dateAdded ? QStringLiteral("date_added") : QStringLiteral("date_modified");
}

QString displayName(FolderSortOrder order)
{
    return order == FolderSortOrder::dateAdded ? QStringLiteral("Date Added") : QStringLiteral("Date Modified");
}

QDateTime distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

QuickFilesStore::QuickFilesStore(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                                 FileGrants grants, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_store(store), m_grants(std::move(grants))
{
    migrateLegacyKeys();
}

QuickFilesStore& QuickFilesStore::shared()
{
    static QuickFilesStore* store = new QuickFilesStore(platform::UserDefaults::shared(),
                                                        settings::WidgetSettingsStore::shared());
    return *store;
}

std::optional<QUrl> QuickFilesStore::bookmarkedURL(QuickFileFolder folder) const
{
    const std::optional<QByteArray> data = m_defaults.data(bookmarkKeyPrefix + rawValue(bookmarkFolder(folder)));
    if (!data)
        return std::nullopt;
    // A bookmark that does not resolve stays stored; the folder falls back to its default.
    return m_grants.resolve(*data);
}

QUrl QuickFilesStore::folderURL(QuickFileFolder folder) const
{
    if (std::optional<QUrl> bookmarked = bookmarkedURL(folder))
        return *bookmarked;
    return defaultURL(bookmarkFolder(folder));
}

void QuickFilesStore::saveBookmark(const QUrl& url, QuickFileFolder folder)
{
    if (std::optional<QByteArray> data = m_grants.create(url))
        m_defaults.setData(bookmarkKeyPrefix + rawValue(bookmarkFolder(folder)), *data);
}

qint64 QuickFilesStore::itemCount() const
{
    const QVariant stored = m_defaults.object(itemCountKey);
    return isStoredInteger(stored) ? stored.toLongLong() : kDefaultItemCount;
}

FolderSortOrder QuickFilesStore::sortOrder() const
{
    return m_defaults.string(sortOrderKey) == QStringLiteral("date_added") ? FolderSortOrder::dateAdded
                                                                          : FolderSortOrder::dateModified;
}

QUrl QuickFilesStore::firstEnabledFolderURL() const
{
    const QList<QuickFileFolder> enabled = enabledFolders(m_store);
    return enabled.isEmpty() ? QUrl::fromLocalFile(QDir::homePath()) : folderURL(enabled.first());
}

bool QuickFilesStore::isScreenshotName(const QString& name)
{
    const QString lower = name.toLower();
    const bool image = lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg"))
                       || lower.endsWith(QLatin1String(".jpeg"));
    return image && (lower.startsWith(QLatin1String("screen shot ")) || lower.startsWith(QLatin1String("screenshot")));
}

QList<QuickFileItem> QuickFilesStore::listItems(const QUrl& directory, bool securityScoped, bool scopeHeld,
                                                bool screenshotsOnly, qint64 limit, bool useStoredLimit) const
{
    const QString path = directory.toLocalFile();
    return withAccess(m_grants, securityScoped && !scopeHeld, path, [&] {
        QList<QuickFileItem> items;
        const QDir dir(path);
        if (path.isEmpty() || !dir.exists() || !QFileInfo(path).isReadable())
            return items;
        // Unsorted keeps the directory's own order, which equal dates keep.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        const FolderSortOrder order = sortOrder();
        // A negative count lists nothing, as 0 does.
        const qint64 count = std::max<qint64>(0, useStoredLimit ? itemCount() : limit);
        items.reserve(entries.size());
        for (const QFileInfo& entry : entries) {
            QuickFileItem item{QUrl::fromLocalFile(entry.filePath()), QUrl::fromLocalFile(entry.filePath()),
                               entry.fileName(), entry.isDir(), entry.lastModified(), entry.birthTime()};
            if (!item.dateModified.isValid())
                item.dateModified = distantPast();
            if (!item.dateAdded.isValid())
                item.dateAdded = distantPast();
            if (screenshotsOnly && (item.isDirectory || !isScreenshotName(item.name)))
                continue;
            items.append(std::move(item));
        }
        const bool byAdded = order == FolderSortOrder::dateAdded;
        std::stable_sort(items.begin(), items.end(), [byAdded](const QuickFileItem& a, const QuickFileItem& b) {
            return byAdded ? a.dateAdded > b.dateAdded : a.dateModified > b.dateModified;
        });
        if (items.size() > count)
            items.resize(count);
        return items;
    });
}

QList<QuickFileItem> QuickFilesStore::listFolder(QuickFileFolder folder, bool scopeHeld) const
{
    return listItems(folderURL(folder), bookmarkedURL(folder).has_value(), scopeHeld,
                     folder == QuickFileFolder::screenshots, 0, true);
}

bool QuickFilesStore::startFolderAccess(const QUrl& url, QuickFileFolder folder) const
{
    // Only a location the folder's bookmark resolved to is a grant that can be held.
    const std::optional<QUrl> bookmarked = bookmarkedURL(folder);
    return bookmarked && *bookmarked == url && m_grants.startAccess(url.toLocalFile());
}

void QuickFilesStore::migrateLegacyKeys()
{
    const QList<std::pair<QString, QuickFileFolder>> legacyBookmarks = {
        {QStringLiteral("tessarine_folder_bookmark_documents"), QuickFileFolder::documents},
        {QStringLiteral("quorin_folder_bookmark_documents"), QuickFileFolder::documents},
        {QStringLiteral("tessarine_folder_bookmark_downloads"), QuickFileFolder::downloads},
        {QStringLiteral("quorin_folder_bookmark_downloads"), QuickFileFolder::downloads},
    };
    for (const auto& [legacyKey, folder] : legacyBookmarks) {
        const QString key = bookmarkKeyPrefix + rawValue(folder);
        if (m_defaults.data(key))
            continue;
        if (const std::optional<QByteArray> legacy = m_defaults.data(legacyKey)) {
            m_defaults.setData(key, *legacy);
            m_defaults.remove(legacyKey);
        }
    }
    if (!m_defaults.contains(itemCountKey)) {
        for (const char* legacyKey : {"tessarine_folder_item_count_documents", "quorin_folder_item_count_documents"}) {
            const QVariant legacy = m_defaults.object(QLatin1String(legacyKey));
            if (isStoredInteger(legacy)) {
                m_defaults.setInteger(itemCountKey, legacy.toLongLong());
                break;
            }
        }
    }
    if (!m_defaults.contains(sortOrderKey)) {
        for (const char* legacyKey : {"tessarine_folder_sort_order_documents", "quorin_folder_sort_order_documents"}) {
            const QVariant legacy = m_defaults.object(QLatin1String(legacyKey));
            if (legacy.typeId() == QMetaType::QString) {
                m_defaults.setString(sortOrderKey, legacy.toString());
                break;
            }
        }
    }
    const QString desktopKey = bookmarkKeyPrefix + rawValue(QuickFileFolder::desktop);
    const QString screenshotsKey = bookmarkKeyPrefix + rawValue(QuickFileFolder::screenshots);
    const QVariant screenshots = m_defaults.object(screenshotsKey);
    if (!m_defaults.data(desktopKey) && isStoredData(screenshots))
        m_defaults.setData(desktopKey, screenshots.toByteArray());
    m_defaults.remove(screenshotsKey);
}

} // namespace tessarine::widgets::files
