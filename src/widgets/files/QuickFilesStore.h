#pragma once

#include "widgets/files/FileGrants.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::platform {
class UserDefaults;
}
namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::files {

// The four quick folders, in the order every listing of them uses. Screenshots is the Desktop
// filtered to screenshot images, and shares the Desktop's bookmark.
enum class QuickFileFolder { documents, downloads, desktop, screenshots };

const QList<QuickFileFolder>& allQuickFileFolders();
QString rawValue(QuickFileFolder folder);
std::optional<QuickFileFolder> quickFileFolderFromRawValue(const QString& raw);
QString displayName(QuickFileFolder folder);
QString symbolName(QuickFileFolder folder);
QuickFileFolder bookmarkFolder(QuickFileFolder folder);
// The user's standard folder (XDG user directories), else home + its English name. Never created.
QUrl defaultURL(QuickFileFolder folder);
// The folder's strip toggle in the settings store.
bool isShownInWidget(QuickFileFolder folder, const settings::WidgetSettingsStore& store);
// The enabled folders, in order.
QList<QuickFileFolder> enabledFolders(const settings::WidgetSettingsStore& store);

enum class FolderSortOrder { dateModified, dateAdded };
QString rawValue(FolderSortOrder order);
QString displayName(FolderSortOrder order);

// A date older than any file's, for entries whose dates cannot be read.
QDateTime distantPast();

// One listed directory entry. A name that is not valid UTF-8 keeps its bytes in `url` (percent-encoded),
// so opening and dragging reach the file; `name` shows it with replacement characters.
struct QuickFileItem {
    QUrl id;
    QUrl url;
    QString name;
    bool isDirectory = false;
    QDateTime dateModified;
    QDateTime dateAdded;

    bool operator==(const QuickFileItem&) const = default;
};

// What one listing of a folder asks for.
struct FolderListingRequest {
    QUrl directory;
    bool screenshotsOnly = false;
    qint64 count = 0;
    FolderSortOrder order = FolderSortOrder::dateModified;
};

// The newest `count` entries of a folder (hidden ones left out), newest first, equal dates in the
// folder's own order. Entries are read one at a time and only the newest kept, so memory stays bounded
// whatever the folder holds. `progress` hears the newest found so far when a listing runs long;
// `cancelled` stops it early (with what was found by then).
QList<QuickFileItem> listNewestEntries(const FolderListingRequest& request, const std::function<bool()>& cancelled = {},
                                       const std::function<void(const QList<QuickFileItem>&)>& progress = {});

// A running listing started by QuickFilesStore::listItemsInBackground; dropping every copy of it does
// not stop it, cancel() does.
class FolderListing {
public:
    void cancel() { m_cancelled->store(true); }
    bool isCancelled() const { return m_cancelled->load(); }

private:
    friend class QuickFilesStore;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
};

// The data side of the Files widget: where each quick folder lives, its newest entries, and the two
// listing settings every listing shares. Nothing is cached; every query reads the preferences again.
class QuickFilesStore : public QObject {
    Q_OBJECT
public:
    static inline const QString bookmarkKeyPrefix = QStringLiteral("tessarine_quickfiles_bookmark_");
    static inline const QString itemCountKey = QStringLiteral("tessarine_quickfiles_item_count");
    static inline const QString sortOrderKey = QStringLiteral("tessarine_quickfiles_sort_order");
    static constexpr qint64 kDefaultItemCount = 20;

    // Runs the move of the earlier keys.
    QuickFilesStore(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                    FileGrants grants = FileGrants::defaults(), QObject* parent = nullptr);

    static QuickFilesStore& shared();

    std::optional<QUrl> bookmarkedURL(QuickFileFolder folder) const;
    QUrl folderURL(QuickFileFolder folder) const;
    void saveBookmark(const QUrl& url, QuickFileFolder folder);
    qint64 itemCount() const;
    FolderSortOrder sortOrder() const;
    QUrl firstEnabledFolderURL() const;

    QList<QuickFileItem> listItems(const QUrl& directory, bool securityScoped, bool scopeHeld, bool screenshotsOnly,
                                   qint64 limit, bool useStoredLimit) const;
    QList<QuickFileItem> listFolder(QuickFileFolder folder, bool scopeHeld) const;

    // The same listing on a worker. `update` runs on the main thread while `context` lives: with what
    // was found so far when the folder takes long to read (finished false), then once with the whole
    // result (finished true). Nothing arrives after cancel().
    using ListingUpdate = std::function<void(const QList<QuickFileItem>& items, bool finished)>;
    FolderListing listItemsInBackground(QObject* context, const QUrl& directory, bool securityScoped, bool scopeHeld,
                                        bool screenshotsOnly, qint64 limit, bool useStoredLimit,
                                        ListingUpdate update) const;
    FolderListing listFolderInBackground(QObject* context, QuickFileFolder folder, bool scopeHeld,
                                         ListingUpdate update) const;

    // Starts access to the folder's bookmarked location; false for a default location.
    bool startFolderAccess(const QUrl& url, QuickFileFolder folder) const;

    const FileGrants& grants() const { return m_grants; }
    platform::UserDefaults& defaults() const { return m_defaults; }
    settings::WidgetSettingsStore& settingsStore() const { return m_store; }

    // Whether a file name counts as a screenshot image.
    static bool isScreenshotName(const QString& name);

private:
    void migrateLegacyKeys();

    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_store;
    FileGrants m_grants;
};

} // namespace tessarine::widgets::files
