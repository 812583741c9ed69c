#pragma once

#include "platform/defaults/StoredRecords.h"
#include "widgets/files/FileGrants.h"
#include "widgets/files/ShareZoneFileUtilities.h"
#include "widgets/files/ShelfSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::platform {
class Clock;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::files {

// One file of the share zone: a copy in the inbox, or (when no copy could be made) the dropped file
// itself, kept through a bookmark.
struct ShareZoneFile {
    QUuid id;
    // The inbox copy's path, or the canonical path of a file kept in place.
    QString path;
    QDateTime addedAt;
    // Only on files kept in place.
    std::optional<QByteArray> bookmarkData;
    // Only on inbox copies: the dropped name without inbox prefixes.
    std::optional<QString> displayName;
    // Only on inbox copies: the canonical path of the file dropped.
    std::optional<QString> sourcePath;

    bool operator==(const ShareZoneFile& other) const = default;

    QJsonObject toJson() const;
    static std::optional<ShareZoneFile> fromJson(const QJsonObject& object);
    // displayName when it has text, else the last component of path.
    QString displayTitle() const;
    // What a view's picture loading is keyed by: the id and the path.
    QString imageTaskKey() const;
};

// The share zone's three settings: the two every shelf has, and whether shared files are hidden.
class ShareZoneSettingsStore : public ShelfSettings {
public:
    static inline const QString maxItemsKey = QStringLiteral("tessarine_sharezone_max_items");
    static inline const QString collapseKey = QStringLiteral("tessarine_sharezone_collapse");
    static inline const QString hideAfterSharingKey = QStringLiteral("tessarine_sharezone_clear_on_share");

    explicit ShareZoneSettingsStore(platform::UserDefaults& defaults);

    // True until something is stored; then the stored value read as a Bool.
    bool hideAfterSharing() const;
};

// The files handed to the share menu: every drop is copied into an inbox of the program's own, so the
// copy stays shareable whatever happens to its source. At most 20 files, newest first, saved in the
// preferences at every change. Files shared successfully can be hidden from the strip until the next
// drop removes them; a counter tells a late share report that something changed meanwhile.
class ShareZoneManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ShareZoneFile> files READ files NOTIFY filesChanged)
    Q_PROPERTY(QSet<QUuid> hiddenFromShareIDs READ hiddenFromShareIDs WRITE setHiddenFromShareIDs NOTIFY
                   hiddenFromShareIDsChanged)
    Q_PROPERTY(
        quint64 shareOutcomeEpoch READ shareOutcomeEpoch WRITE setShareOutcomeEpoch NOTIFY shareOutcomeEpochChanged)
public:
    static inline const QString key = QStringLiteral("tessarine_sharezone_files");
    // A copy under way into the inbox is named so (and a random id) until it is whole; what the
    // start-up sweep finds of that name is a copy that never ended. Nothing else there is ever swept:
    // a finished copy stays, whether or not a list still names it.
    static inline const QString partialCopyPrefix = QStringLiteral(".partial-");
    static constexpr int maxFiles = 20;
    // The folder of the program's data ($XDG_DATA_HOME/<app id>), none when there is none.
    using DataFolder = std::function<std::optional<QString>()>;
    // Copies a dropped file or folder into the inbox (copyItemFromNative unless a test gives another).
    // The source is its URL, which keeps the bytes of any name. A copy made in the background is given
    // up when `cancelled` is set; it then leaves nothing behind.
    using Copier =
        std::function<bool(const QUrl& source, const QString& destination, const std::atomic<bool>& cancelled)>;

    // Loads the stored list.
    ShareZoneManager(platform::UserDefaults& defaults, platform::Clock& clock,
                     FileGrants grants = FileGrants::defaults(), DataFolder dataFolder = {}, Copier copier = {},
                     QObject* parent = nullptr);
    // Copies still running are given up.
    ~ShareZoneManager() override;

    const QList<ShareZoneFile>& files() const { return m_files; }
    // The files not hidden after a share, in list order.
    QList<ShareZoneFile> visibleFiles() const;
    const QSet<QUuid>& hiddenFromShareIDs() const { return m_hidden; }
    void setHiddenFromShareIDs(QSet<QUuid> ids);
    quint64 shareOutcomeEpoch() const { return m_epoch; }
    void setShareOutcomeEpoch(quint64 epoch);
    // What every requester of a share does first: moves the counter on and shows hidden files again.
    void beginShareRequest();

    // "ShareZoneInbox" in the program's data folder, made when missing; none when it cannot be made.
    std::optional<QString> inboxDirectory() const;
    bool isInsideInbox(const QString& path) const;
    bool isInsideInbox(const ShareZoneFile& file) const { return isInsideInbox(file.path); }
    // Whether the file can still be found. (Also known as fileExists.)
    bool fileStillExists(const ShareZoneFile& file) const;
    // Where the file is shared, opened and revealed from.
    QUrl shareURL(const ShareZoneFile& file) const;
    // Where the file came from, links resolved. (Also known as identityPath.)
    std::optional<QString> canonicalSourcePath(const ShareZoneFile& file) const;
    // (Also known as fileSystemIdentity.)
    std::optional<DeviceAndInode> deviceAndInode(const ShareZoneFile& file) const;
    const FileGrants& grants() const { return m_grants; }

    // Takes in one dropped file. (Also known as add.)
    void addFile(const QUrl& url);
    // The same, the copy made on the program's pool: a large file or folder never holds up the strip,
    // and the entry appears once its copy is done. A file dropped again while its copy runs is taken
    // in once.
    void addFileInBackground(const QUrl& url);
    // Takes in the files of one drop. Finding them, making the inbox, copying and deleting what falls
    // off the list all run on the program's pool. Of a drop of more than maxFiles only the last
    // maxFiles are copied, and entries come in the order dropped (the last one first), however the
    // copies' lengths differ.
    void addFilesInBackground(const QList<QUrl>& urls);
    // The same for a drop whose files are found from what it brought by `urlsOf`, on the pool too: a drop
    // names thousands of them at times.
    void addFilesInBackground(std::function<QList<QUrl>()> urlsOf);
    // Whether a drop is still being looked at or copied.
    bool isAdding() const { return !m_copying.isEmpty() || m_resolving > 0; }
    // Whether a drop's files are still being looked at, before any of their copies starts.
    bool isLookingAtDrops() const { return m_resolving > 0; }
    // The names of the files and folders being copied in, in the order they were dropped.
    QStringList copyingNames() const;
    // Removes the files hidden after a share. (Also known as purgeHiddenFiles.)
    void purgeHiddenFiles(bool bumpEpoch);
    // Hides the files behind these standardized paths. (Also known as hideSharedFiles.)
    void markSharedFilesHidden(const QSet<QString>& paths);
    // (Also known as remove.)
    void removeFile(const ShareZoneFile& file);
    // Also gives up the copies still running, whose partial files go. (Also known as clearAll.)
    void clearFiles();
    void loadFiles();
    void saveFiles();

signals:
    void filesChanged();
    void hiddenFromShareIDsChanged();
    void shareOutcomeEpochChanged();
    void addingChanged();

private:
    // A drop between its checks and its copy: what the file is, and where its copy goes (none without
    // an inbox, when it is kept by bookmark instead).
    struct PendingAdd {
        QUrl url;
        QString droppedPath;
        QString sourcePath;
        std::optional<QByteArray> identifier;
        std::optional<DeviceAndInode> status;
        std::optional<QString> destination;
        // Where the copy is written until it is whole: a name the start-up sweep knows as a leftover.
        std::optional<QString> partial;
        bool accessStarted = false;
    };
    // Copies into `partial` and renames it to `destination` once whole; nothing of it stays behind
    // when it fails or `cancelled` is set meanwhile. True when the copy is in place.
    static bool copyWhole(const Copier& copier, const PendingAdd& add, const std::atomic<bool>& cancelled);
    std::optional<PendingAdd> prepareAdd(const QUrl& url);
    // What is known of a dropped file without the manager's state: none when it is gone. Runs on a
    // worker for a drop.
    static std::optional<PendingAdd> resolveDropped(const QUrl& url, const std::optional<QString>& inbox);
    // A drop's files, once each, the last maxFiles of them in drop order.
    static QList<PendingAdd> resolveDrop(const QList<QUrl>& urls, const std::optional<QString>& dataFolder);
    static std::optional<QString> makeInbox(const std::optional<QString>& dataFolder);
    void startCopies(const QList<PendingAdd>& adds);
    void finishCopiesInDropOrder();
    // Lists the new entry; returns the earlier copies it replaces, for the caller to delete.
    QStringList finishAdd(const PendingAdd& add, bool copied);
    void removeInboxItemsInBackground(const QStringList& paths);
    // Removes, in the background, inbox items no entry or running copy names.
    void sweepInbox();

    void setFiles(QList<ShareZoneFile> files);
    // Holds the list to maxFiles; the inbox copies that fall off are added to `stale`.
    void enforceLimitAndSave(QStringList* stale);
    void deleteInboxItem(const ShareZoneFile& file);
    void removeIds(const QSet<QUuid>& ids);
    bool isDuplicate(const ShareZoneFile& entry, const QString& sourcePath, const std::optional<QByteArray>& identifier,
                     const std::optional<DeviceAndInode>& status) const;
    bool isRenamedInboxCopy(const QString& sourcePath, const ShareZoneFile& entry) const;
    // The bookmark's location when it resolves, else the stored path.
    QUrl resolvedURL(const ShareZoneFile& file) const;

    platform::UserDefaults& m_defaults;
    platform::Clock& m_clock;
    FileGrants m_grants;
    DataFolder m_dataFolder;
    Copier m_copier;
    // A copy running in the background: its drop, and the flag that gives it up.
    struct RunningCopy {
        PendingAdd add;
        std::shared_ptr<std::atomic<bool>> cancelled;
        // Ended, waiting for those dropped before it.
        bool done = false;
        bool copied = false;
    };
    // In drop order.
    QList<RunningCopy> m_copying;
    // Earlier inbox copies that finished copies replaced, removed once the list that named them is saved.
    QStringList m_staleInboxItems;
    bool m_finishQueued = false;
    // Drops still being looked at on a worker.
    int m_resolving = 0;
    // Moves on at each clear, so a drop looked at meanwhile is not taken in.
    quint64 m_clearGeneration = 0;
    void cancelCopies();
    platform::UnreadableValueKeeper m_unreadable;
    QList<ShareZoneFile> m_files;
    QSet<QUuid> m_hidden;
    quint64 m_epoch = 0;
};

} // namespace tessarine::widgets::files
