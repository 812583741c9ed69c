/*
 * Decides where each quick folder lives and lists its newest entries. A folder resolves to its
 * saved bookmark or else to a default location, and screenshots are a name filter over the desktop
 * folder, sharing its bookmark. The listing methods turn the stored count and sort order into a
 * request for listNewestEntries(), which runs either directly or on a worker with updates queued
 * back to the application's thread. Old defaults keys are migrated in the constructor, before any
 * caller can read the current ones.
 */
#include "widgets/files/QuickFilesStore.h"
#include "widgets/files/QuickFilesSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/NativePath.h"
#include "platform/work/WorkerPool.h"
#include "settings/WidgetSettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::widgets::files {

namespace {

// Looks at the stored type without converting. A string "10" is refused, although QVariant could
// turn it into a number.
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
    // Screenshots have no directory of their own: they are picked by name from the desktop folder.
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

// The order matters: enabledFolders() keeps it, and firstEnabledFolderURL() takes the first entry
// that is switched on.
const QList<QuickFileFolder>& allQuickFileFolders()
{
    static const QList<QuickFileFolder> folders = {QuickFileFolder::documents, QuickFileFolder::downloads,
                                                   QuickFileFolder::desktop, QuickFileFolder::screenshots};
    return folders;
}

// These strings end up in the bookmark keys and are matched by quickFileFolderFromRawValue().
// Changing one would leave bookmarks already stored under the old key unread.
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

// The reverse of rawValue(). The match is exact and case-sensitive, so "Desktop" gives no folder
// while "desktop" does.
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

// Bookmark reads and writes go through this mapping, so desktop and screenshots cannot point at
// different places.
QuickFileFolder bookmarkFolder(QuickFileFolder folder)
{
    return folder == QuickFileFolder::screenshots ? QuickFileFolder::desktop : folder;
}

QUrl defaultURL(QuickFileFolder folder)
{
    const QString home = QDir::homePath();
    // cleanPath() below evens out spelling before the comparison. With the home /home/u, an answer
    // of /home/u/ counts as the home folder, and documents become /home/u/Documents.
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
        return quickFilesSettings::showDocuments.get(store);
    case QuickFileFolder::downloads:
        return quickFilesSettings::showDownloads.get(store);
    case QuickFileFolder::desktop:
        return quickFilesSettings::showDesktop.get(store);
    case QuickFileFolder::screenshots:
        return quickFilesSettings::showScreenshots.get(store);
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

// sortOrder() compares the stored text with "date_added", so the two spellings must stay the same.
QString rawValue(FolderSortOrder order)
{
    return order == FolderSortOrder::dateAdded ? QStringLiteral("date_added") : QStringLiteral("date_modified");
}

QString displayName(FolderSortOrder order)
{
    return order == FolderSortOrder::dateAdded ? QStringLiteral("Date Added") : QStringLiteral("Date Modified");
}

// Stands in for a missing file time, so an item carries a valid date that lies before any real
// one.
QDateTime distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

QuickFilesStore::QuickFilesStore(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                                 FileGrants grants, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_store(store), m_grants(std::move(grants))
{
    // Must run before the first read: the getters look only at the current keys and would miss
    // values still under the old ones.
    migrateLegacyKeys();
}

QuickFilesStore& QuickFilesStore::shared()
{
    // Created on first use and not deleted here, so it stays usable while other static objects are
    // destroyed at exit.
    static QuickFilesStore* store =
        new QuickFilesStore(platform::UserDefaults::shared(), settings::WidgetSettingsStore::shared());
    return *store;
}

std::optional<QUrl> QuickFilesStore::bookmarkedURL(QuickFileFolder folder) const
{
    // For screenshots this reads the desktop key, through bookmarkFolder().
    const std::optional<QByteArray> data = m_defaults.data(bookmarkKeyPrefix + rawValue(bookmarkFolder(folder)));
    if (!data)
        return std::nullopt;
    // A bookmark that does not resolve stays stored; the folder falls back to its default.
    return m_grants.resolve(*data);
}

// A resolved bookmark wins over the default. For screenshots both steps lead to the desktop
// folder.
QUrl QuickFilesStore::folderURL(QuickFileFolder folder) const
{
    if (std::optional<QUrl> bookmarked = bookmarkedURL(folder))
        return *bookmarked;
    return defaultURL(bookmarkFolder(folder));
}

void QuickFilesStore::saveBookmark(const QUrl& url, QuickFileFolder folder)
{
    // If no bookmark can be created, the stored one stays as it was.
    if (std::optional<QByteArray> data = m_grants.create(url))
        m_defaults.setData(bookmarkKeyPrefix + rawValue(bookmarkFolder(folder)), *data);
}

qint64 QuickFilesStore::itemCount() const
{
    // Reads the raw object so that a missing or wrongly typed value can be told from a real
    // number. A stored 0 or negative count is returned as it is; the listing methods clamp it.
    const QVariant stored = m_defaults.object(itemCountKey);
    return isStoredInteger(stored) ? stored.toLongLong() : kDefaultItemCount;
}

FolderSortOrder QuickFilesStore::sortOrder() const
{
    // A missing or unknown string means date modified.
    return m_defaults.string(sortOrderKey) == QStringLiteral("date_added") ? FolderSortOrder::dateAdded
                                                                           : FolderSortOrder::dateModified;
}

QUrl QuickFilesStore::firstEnabledFolderURL() const
{
    const QList<QuickFileFolder> enabled = enabledFolders(m_store);
    // With all four folders switched off this falls back to the home folder.
    return enabled.isEmpty() ? QUrl::fromLocalFile(QDir::homePath()) : folderURL(enabled.first());
}

bool QuickFilesStore::isScreenshotName(const QString& name)
{
    // Lowercased once so that both tests ignore case. "Screenshot_2.PNG" and "Screen Shot 1.jpg"
    // match; "screen shot.png" does not, because the spaced prefix needs a blank after "shot".
    const QString lower = name.toLower();
    const bool image = lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg"))
                       || lower.endsWith(QLatin1String(".jpeg"));
    return image && (lower.startsWith(QLatin1String("screen shot ")) || lower.startsWith(QLatin1String("screenshot")));
}

// Lists on the calling thread and returns when done. The limit argument is ignored when
// useStoredLimit is set.
QList<QuickFileItem> QuickFilesStore::listItems(const QUrl& directory, bool securityScoped, bool scopeHeld,
                                                bool screenshotsOnly, qint64 limit, bool useStoredLimit) const
{
    const QString path = directory.toLocalFile();
    // A negative count lists nothing, as 0 does.
    const FolderListingRequest request{directory, screenshotsOnly,
                                       std::max<qint64>(0, useStoredLimit ? itemCount() : limit), sortOrder()};
    // Access is taken only for a bookmarked folder whose caller does not hold it already.
    return withAccess(m_grants, securityScoped && !scopeHeld, path, [&] { return listNewestEntries(request); });
}

// Starts a listing and returns a handle at once. The update callback gets partial lists with
// finished false, then the final one with finished true, unless the context is destroyed or the
// listing is cancelled first.
FolderListing QuickFilesStore::listItemsInBackground(QObject* context, const QUrl& directory, bool securityScoped,
                                                     bool scopeHeld, bool screenshotsOnly, qint64 limit,
                                                     bool useStoredLimit, ListingUpdate update) const
{
    FolderListing listing;
    // Count and order are read here, before the work starts, so the worker uses a fixed copy and
    // does not touch the defaults.
    const FolderListingRequest request{directory, screenshotsOnly,
                                       std::max<qint64>(0, useStoredLimit ? itemCount() : limit), sortOrder()};
    // Grants are the main thread's to start and stop; one taken here is let go once the result is in.
    const QString path = directory.toLocalFile();
    // Remembers whether this call started access, so that the completion step stops only what was
    // started here.
    const bool started = securityScoped && !scopeHeld && m_grants.startAccess(path);
    const FileGrants grants = m_grants;
    // The flag is shared with the returned handle. The worker polls it to end early, and each
    // delivery checks it again.
    const std::shared_ptr<std::atomic_bool> cancelled = listing.m_cancelled;
    // Several queued deliveries use the same callback; sharing it avoids copying whatever it
    // captured for each of them.
    auto shared = std::make_shared<ListingUpdate>(std::move(update));
    QPointer<QObject> guard(context);
    // Called on the worker. It posts to the application object and not to the context, because the
    // context may be destroyed meanwhile and its pointer is to be tested on the receiving thread.
    auto deliver = [guard, cancelled, shared](QList<QuickFileItem> items, bool finished) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, cancelled, shared, items = std::move(items), finished] {
                // Both tests happen at delivery time, so an update already queued is still dropped
                // after a cancel.
                if (guard && !cancelled->load())
                    (*shared)(items, finished);
            },
            Qt::QueuedConnection);
    };
    platform::runInBackground(
        QCoreApplication::instance(),
        [request, cancelled, deliver] {
            deliver(listNewestEntries(
                        request, [cancelled] { return cancelled->load(); },
                        [deliver](const QList<QuickFileItem>& sofar) { deliver(sofar, false); }),
                    true);
        },
        [grants, path, started] {
            // Runs after the worker is done, so access lasts for the whole read, cancelled or not.
            if (started)
                grants.stopAccess(path);
        });
    return listing;
}

FolderListing QuickFilesStore::listFolderInBackground(QObject* context, QuickFileFolder folder, bool scopeHeld,
                                                      ListingUpdate update) const
{
    // A stored bookmark that resolves marks the folder as needing access. The 0 is a filler, since
    // the true after it selects the stored count.
    return listItemsInBackground(context, folderURL(folder), bookmarkedURL(folder).has_value(), scopeHeld,
                                 folder == QuickFileFolder::screenshots, 0, true, std::move(update));
}

namespace {

// A listed entry as the listing keeps it until the end: the name's bytes and two times, nothing more.
struct ListedEntry {
    qint64 sortKey;  // the date sorted by, milliseconds since the epoch
    qint64 position; // where readdir returned it: equal dates keep the folder's own order
    QByteArray name;
    bool isDirectory;
    qint64 modified;
    qint64 added;
};

// The smallest possible value, so in a newest-first order entries without a date fall behind all
// dated ones.
constexpr qint64 kNoDate = LLONG_MIN;

// Before: a newer date, or the same date found earlier.
bool comesBefore(const ListedEntry& a, const ListedEntry& b)
{
    return a.sortKey != b.sortKey ? a.sortKey > b.sortKey : a.position < b.position;
}

QDateTime dateFromMilliseconds(qint64 ms)
{
    return ms == kNoDate ? distantPast() : QDateTime::fromMSecsSinceEpoch(ms);
}

// Takes the entries by value because it sorts them: a progress report passes a copy, and the
// caller's heap keeps its order.
QList<QuickFileItem> itemsFrom(std::vector<ListedEntry> entries, const QByteArray& folder)
{
    // A heap only guarantees its front element, so the full newest-first order has to be made
    // here.
    std::sort(entries.begin(), entries.end(), comesBefore);
    QList<QuickFileItem> items;
    items.reserve(qsizetype(entries.size()));
    // Avoids a doubled slash: "/" stays "/", while "/home/u" becomes "/home/u/".
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const ListedEntry& entry : entries) {
        const QUrl url = platform::fileUrlFromNativePath(prefix + entry.name);
        items.append(QuickFileItem{url, url, QString::fromUtf8(entry.name), entry.isDirectory,
                                   dateFromMilliseconds(entry.modified), dateFromMilliseconds(entry.added)});
    }
    return items;
}

} // namespace

// Reads the folder once and keeps at most count entries in a heap, so memory depends on the count
// and not on the folder's size. With count 2 and dates 5, 9, 7, the heap holds 5 and 9, then 7
// pushes out 5, and the result is 9, 7. Both callbacks may be empty.
QList<QuickFileItem> listNewestEntries(const FolderListingRequest& request, const std::function<bool()>& cancelled,
                                       const std::function<void(const QList<QuickFileItem>&)>& progress)
{
    // A non-local URL or a count of 0 gives an empty list without opening anything. An unreadable
    // folder looks the same to the caller.
    if (!request.directory.isLocalFile() || request.count <= 0)
        return {};
    const QByteArray folder = platform::nativePathOf(request.directory);
    // The descriptor is kept because statx() below resolves names against it. O_CLOEXEC keeps it
    // out of programs started meanwhile.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return {};
    // On success the stream owns the descriptor and closedir() closes it; only on failure must it
    // be closed by hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return {};
    }
    const bool byAdded = request.order == FolderSortOrder::dateAdded;
    // Caps very large stored counts, so 1000000 is treated as 100000.
    const size_t count = size_t(std::min<qint64>(request.count, 100000));
    // A heap whose front is the entry that goes first when a newer one turns up.
    std::vector<ListedEntry> kept;
    // Reserves room for 1024 entries at most, since a small folder may never fill a large count;
    // the vector grows if needed.
    kept.reserve(std::min<size_t>(count, 1024));
    QElapsedTimer clock;
    clock.start();
    // In milliseconds: a listing that finishes sooner makes no partial report.
    qint64 nextReport = 150;
    qint64 position = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // Tests the flag when position is a multiple of 256, such as 0, 256 or 512, to keep the
        // check cheap. Leaving the loop still closes the directory.
        if ((position & 0xff) == 0 && cancelled && cancelled())
            break;
        const QByteArray name(entry->d_name);
        // Skips hidden files as well as the "." and ".." entries that readdir() returns.
        if (name.startsWith('.'))
            continue;
        struct statx info {};
        // Symbolic links are followed, so a link to a directory counts as one. If the call fails,
        // as for a broken link, the entry is still listed, as an undated file.
        const bool known =
            ::statx(dirFd, entry->d_name, AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_MTIME | STATX_BTIME, &info) == 0;
        const bool isDirectory = known && S_ISDIR(info.stx_mode);
        // Screenshots must be files with a matching name, and are filtered before the heap so that
        // other entries do not use up the count.
        if (request.screenshotsOnly && (isDirectory || !QuickFilesStore::isScreenshotName(QString::fromUtf8(name))))
            continue;
        // The mask says which times the file system really filled in. Seconds and nanoseconds
        // become milliseconds: 1700000000 s and 250000000 ns give 1700000000250.
        const qint64 modified = known && (info.stx_mask & STATX_MTIME)
                                    ? qint64(info.stx_mtime.tv_sec) * 1000 + info.stx_mtime.tv_nsec / 1000000
                                    : kNoDate;
        // File systems without birth times (tmpfs, overlays) leave it out: such entries sort last.
        const qint64 added = known && (info.stx_mask & STATX_BTIME)
                                 ? qint64(info.stx_btime.tv_sec) * 1000 + info.stx_btime.tv_nsec / 1000000
                                 : kNoDate;
        // position grows only for entries that pass the filters, which is enough to keep their
        // relative order on equal dates.
        ListedEntry listed{byAdded ? added : modified, position++, name, isDirectory, modified, added};
        // Until the heap is full each entry goes in. After that a newcomer must come before the
        // front, the last in order so far; an equal date found later does not displace it.
        if (kept.size() < count) {
            kept.push_back(std::move(listed));
            std::push_heap(kept.begin(), kept.end(), comesBefore);
        } else if (comesBefore(listed, kept.front())) {
            // pop_heap moves the front to the back, where the newcomer overwrites it, and
            // push_heap restores the heap.
            std::pop_heap(kept.begin(), kept.end(), comesBefore);
            kept.back() = std::move(listed);
            std::push_heap(kept.begin(), kept.end(), comesBefore);
        }
        if (progress && clock.elapsed() >= nextReport) {
            // Measured afresh from now, so a slow read does not cause a burst of reports. A check
            // at 160 ms sets the next one to 560 ms.
            nextReport = clock.elapsed() + 400;
            progress(itemsFrom(kept, folder));
        }
    }
    ::closedir(dir);
    return itemsFrom(std::move(kept), folder);
}

QList<QuickFileItem> QuickFilesStore::listFolder(QuickFileFolder folder, bool scopeHeld) const
{
    // Uses the same arguments as listFolderInBackground(), so both give the same selection; this
    // one blocks until it is read.
    return listItems(folderURL(folder), bookmarkedURL(folder).has_value(), scopeHeld,
                     folder == QuickFileFolder::screenshots, 0, true);
}

bool QuickFilesStore::startFolderAccess(const QUrl& url, QuickFileFolder folder) const
{
    // Only a location the folder's bookmark resolved to is a grant that can be held.
    const std::optional<QUrl> bookmarked = bookmarkedURL(folder);
    // A default location gives false. A true result means access was started, and the caller has
    // to stop it for the same path.
    return bookmarked && *bookmarked == url && m_grants.startAccess(url.toLocalFile());
}

void QuickFilesStore::migrateLegacyKeys()
{
    // For each folder the first old key that holds data wins, because the copy fills the current
    // key and later rows then skip it.
    const QList<std::pair<QString, QuickFileFolder>> legacyBookmarks = {
        {QStringLiteral("tessarine_folder_bookmark_documents"), QuickFileFolder::documents},
        {QStringLiteral("quorin_folder_bookmark_documents"), QuickFileFolder::documents},
        {QStringLiteral("tessarine_folder_bookmark_downloads"), QuickFileFolder::downloads},
        {QStringLiteral("quorin_folder_bookmark_downloads"), QuickFileFolder::downloads},
    };
    for (const auto& [legacyKey, folder] : legacyBookmarks) {
        const QString key = bookmarkKeyPrefix + rawValue(folder);
        // A bookmark already under the current key is kept and the old one is left untouched.
        if (m_defaults.data(key))
            continue;
        if (const std::optional<QByteArray> legacy = m_defaults.data(legacyKey)) {
            // Written under the current key before the old one is removed, so the bookmark is
            // stored at each moment in between.
            m_defaults.setData(key, *legacy);
            m_defaults.remove(legacyKey);
        }
    }
    // Only a missing count is filled in. Once the current key exists, later starts do not
    // overwrite the user's choice with the old value, which stays stored.
    if (!m_defaults.contains(itemCountKey)) {
        for (const char* legacyKey : {"tessarine_folder_item_count_documents", "quorin_folder_item_count_documents"}) {
            const QVariant legacy = m_defaults.object(QLatin1String(legacyKey));
            // An old value of another type is passed over and the next key is tried.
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
                // The text is copied unchecked; sortOrder() reads an unknown spelling as date
                // modified.
                m_defaults.setString(sortOrderKey, legacy.toString());
                break;
            }
        }
    }
    const QString desktopKey = bookmarkKeyPrefix + rawValue(QuickFileFolder::desktop);
    const QString screenshotsKey = bookmarkKeyPrefix + rawValue(QuickFileFolder::screenshots);
    const QVariant screenshots = m_defaults.object(screenshotsKey);
    // Screenshots now share the desktop bookmark. An old one of their own is moved there only if
    // desktop has none, so a desktop choice wins.
    if (!m_defaults.data(desktopKey) && isStoredData(screenshots))
        m_defaults.setData(desktopKey, screenshots.toByteArray());
    // Removed in either case, as bookmark lookups no longer use this key.
    m_defaults.remove(screenshotsKey);
}

} // namespace tessarine::widgets::files

#include "moc_QuickFilesStore.cpp"
