#include "widgets/files/ShareZoneManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/NativePath.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/WorkerPool.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

namespace tessarine::widgets::files {

namespace {

// The longest a file name may be, in bytes, on the file systems the inbox lives on.
constexpr qsizetype kMaxNameBytes = NAME_MAX;

// The name shortened until its bytes fit: the end of the stem goes, the extension stays (unless it
// alone is too long), and no character is cut in half.
QString fittedInboxName(const QString& name, qsizetype maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    if (extension.isEmpty())
        stem = name;
    const qsizetype room = maxBytes - extension.toUtf8().size();
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

} // namespace

QJsonObject ShareZoneFile::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), platform::uuidText(id)},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("addedAt"), platform::referenceSeconds(addedAt)}};
    if (bookmarkData)
        object.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(bookmarkData->toBase64()));
    if (displayName)
        object.insert(QStringLiteral("displayName"), *displayName);
    if (sourcePath)
        object.insert(QStringLiteral("sourcePath"), *sourcePath);
    return object;
}

std::optional<ShareZoneFile> ShareZoneFile::fromJson(const QJsonObject& object)
{
    platform::RecordReader reader(object);
    ShareZoneFile file{reader.requiredUuid(QStringLiteral("id")),
                       reader.requiredString(QStringLiteral("path")),
                       reader.requiredDate(QStringLiteral("addedAt")),
                       reader.optionalData(QStringLiteral("bookmarkData")),
                       reader.optionalString(QStringLiteral("displayName")),
                       reader.optionalString(QStringLiteral("sourcePath"))};
    if (!reader.ok())
        return std::nullopt;
    return file;
}

QString ShareZoneFile::displayTitle() const
{
    if (displayName && !displayName->isEmpty())
        return *displayName;
    return QFileInfo(path).fileName();
}

QString ShareZoneFile::imageTaskKey() const
{
    return platform::uuidText(id) + QLatin1Char('|') + path;
}

ShareZoneSettingsStore::ShareZoneSettingsStore(platform::UserDefaults& defaults)
    : ShelfSettings(defaults, maxItemsKey, collapseKey,
                    {QStringLiteral("tessarine_sharezone_expanded"), QStringLiteral("quorin_sharezone_expanded")})
{
}

bool ShareZoneSettingsStore::hideAfterSharing() const
{
    return defaults().contains(hideAfterSharingKey) ? defaults().boolValue(hideAfterSharingKey) : true;
}

ShareZoneManager::ShareZoneManager(platform::UserDefaults& defaults, platform::Clock& clock, FileGrants grants,
                                   DataFolder dataFolder, Copier copier, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_grants(std::move(grants))
    , m_dataFolder(dataFolder ? std::move(dataFolder) : DataFolder([]() -> std::optional<QString> {
        const QString folder = platform::AppPaths::appSupportDir();
        return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    }))
    , m_copier(copier ? std::move(copier)
                      : Copier([](const QUrl& source, const QString& destination, const std::atomic<bool>& cancelled) {
                            return copyItemFromNative(platform::nativePathOf(source), destination, &cancelled);
                        }))
    , m_unreadable(defaults, key)
{
    loadFiles();
    // What a copy cut off by the program's end left in the inbox goes.
    sweepInbox();
    // A copy still running when the program leaves is given up, and its partial file removed.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ShareZoneManager::cancelCopies);
}

ShareZoneManager::~ShareZoneManager()
{
    // A copy left running would finish into the inbox with nothing listing it.
    for (const RunningCopy& copy : std::as_const(m_copying))
        copy.cancelled->store(true);
}

QStringList ShareZoneManager::copyingNames() const
{
    QStringList names;
    for (const RunningCopy& copy : m_copying)
        names.append(strippedDisplayName(copy.add.url));
    return names;
}

void ShareZoneManager::cancelCopies()
{
    if (m_copying.isEmpty() && m_resolving == 0)
        return;
    ++m_clearGeneration;
    QStringList unlisted;
    for (const RunningCopy& copy : std::as_const(m_copying)) {
        // Made, but waiting for those dropped before it to be listed: no list will name it.
        if (copy.done && copy.copied && copy.add.destination)
            unlisted.append(*copy.add.destination);
        copy.cancelled->store(true);
        if (copy.add.accessStarted)
            m_grants.stopAccess(copy.add.droppedPath);
    }
    m_copying.clear();
    // What the copies finished so far replaced is saved and its earlier inbox copies go now: the turn
    // queued for the rest finds nothing left to finish.
    if (!m_staleInboxItems.isEmpty()) {
        QStringList stale = std::exchange(m_staleInboxItems, {});
        enforceLimitAndSave(&stale);
        unlisted += stale;
    }
    removeInboxItemsInBackground(unlisted);
    emit addingChanged();
}

void ShareZoneManager::setFiles(QList<ShareZoneFile> files)
{
    if (files == m_files)
        return;
    m_files = std::move(files);
    emit filesChanged();
}

QList<ShareZoneFile> ShareZoneManager::visibleFiles() const
{
    QList<ShareZoneFile> visible;
    for (const ShareZoneFile& file : m_files) {
        if (!m_hidden.contains(file.id))
            visible.append(file);
    }
    return visible;
}

void ShareZoneManager::setHiddenFromShareIDs(QSet<QUuid> ids)
{
    if (ids == m_hidden)
        return;
    m_hidden = std::move(ids);
    emit hiddenFromShareIDsChanged();
}

void ShareZoneManager::setShareOutcomeEpoch(quint64 epoch)
{
    if (epoch == m_epoch)
        return;
    m_epoch = epoch;
    emit shareOutcomeEpochChanged();
}

void ShareZoneManager::beginShareRequest()
{
    setShareOutcomeEpoch(m_epoch + 1);
    setHiddenFromShareIDs({});
}

std::optional<QString> ShareZoneManager::makeInbox(const std::optional<QString>& dataFolder)
{
    if (!dataFolder || dataFolder->isEmpty())
        return std::nullopt;
    const QString inbox = standardizedPath(*dataFolder + QStringLiteral("/ShareZoneInbox"));
    if (!QDir().mkpath(inbox) || !QFileInfo(inbox).isDir())
        return std::nullopt;
    return inbox;
}

std::optional<QString> ShareZoneManager::inboxDirectory() const
{
    return makeInbox(m_dataFolder());
}

bool ShareZoneManager::isInsideInbox(const QString& path) const
{
    const std::optional<QString> inbox = inboxDirectory();
    return inbox && standardizedPath(path).startsWith(*inbox + QLatin1Char('/'));
}

QUrl ShareZoneManager::resolvedURL(const ShareZoneFile& file) const
{
    if (file.bookmarkData) {
        if (const std::optional<QUrl> resolved = m_grants.resolve(*file.bookmarkData))
            return *resolved;
    }
    return QUrl::fromLocalFile(file.path);
}

QUrl ShareZoneManager::shareURL(const ShareZoneFile& file) const
{
    return isInsideInbox(file) ? QUrl::fromLocalFile(file.path) : resolvedURL(file);
}

bool ShareZoneManager::fileStillExists(const ShareZoneFile& file) const
{
    if (isInsideInbox(file))
        return QFileInfo::exists(file.path);
    const QUrl url = resolvedURL(file);
    return withAccess(m_grants, true, url.toLocalFile(),
                      [&] { return platform::nativeFileStatus(platform::nativePathOf(url)).exists; });
}

std::optional<QString> ShareZoneManager::canonicalSourcePath(const ShareZoneFile& file) const
{
    if (file.sourcePath)
        return canonicalPath(*file.sourcePath);
    if (file.bookmarkData) {
        if (const std::optional<QUrl> resolved = m_grants.resolve(*file.bookmarkData))
            return canonicalPath(resolved->toLocalFile());
    }
    if (isInsideInbox(file))
        return std::nullopt;
    return canonicalPath(file.path);
}

std::optional<DeviceAndInode> ShareZoneManager::deviceAndInode(const ShareZoneFile& file) const
{
    if (isInsideInbox(file))
        return fileStatus(file.path);
    const QUrl url = resolvedURL(file);
    return withAccess(m_grants, true, url.toLocalFile(), [&]() -> std::optional<DeviceAndInode> {
        const platform::NativeFileStatus status = platform::nativeFileStatus(platform::nativePathOf(url));
        return status.exists ? std::optional(DeviceAndInode{status.device, status.inode}) : std::nullopt;
    });
}

void ShareZoneManager::loadFiles()
{
    const std::optional<QByteArray> stored = m_defaults.data(key);
    if (!stored)
        return;
    const auto decoded = platform::decodeRecordList<ShareZoneFile>(*stored, &ShareZoneFile::fromJson);
    if (!decoded) {
        // Kept as it is until a change is saved, and set aside before that.
        m_unreadable.markUnreadable();
        return;
    }
    QList<ShareZoneFile> kept;
    for (const ShareZoneFile& file : *decoded) {
        if (isInsideInbox(file)) {
            if (QFileInfo::exists(file.path))
                kept.append(file);
        } else if (file.bookmarkData && fileStillExists(file)) {
            kept.append(file);
        }
        // The zone never holds more than its limit; a longer stored list (another version, another
        // program) is cut as the next drop would cut it, so the zone never shows thousands of files.
        if (kept.size() == maxFiles)
            break;
    }
    setFiles(std::move(kept));
    saveFiles();
}

void ShareZoneManager::saveFiles()
{
    QJsonArray array;
    for (const ShareZoneFile& file : m_files)
        array.append(file.toJson());
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(key, platform::encodeRecordArray(array));
}

void ShareZoneManager::deleteInboxItem(const ShareZoneFile& file)
{
    if (const std::optional<QString> inbox = inboxDirectory(); inbox && isInsideInbox(file))
        removeItemInsideFolder(file.path, *inbox);
}

void ShareZoneManager::removeIds(const QSet<QUuid>& ids)
{
    QList<ShareZoneFile> files = m_files;
    files.resize(removeEntriesWithIDs(files, ids));
    setFiles(std::move(files));
}

bool ShareZoneManager::isRenamedInboxCopy(const QString& sourcePath, const ShareZoneFile& entry) const
{
    if (!isInsideInbox(entry) || !isInsideInbox(sourcePath))
        return false;
    const QString target = QFileInfo(entry.path).fileName();
    QString name = QFileInfo(sourcePath).fileName();
    while (const std::optional<QString> stripped = withoutUuidPrefix(name)) {
        if (*stripped == target)
            return true;
        name = *stripped;
    }
    return false;
}

bool ShareZoneManager::isDuplicate(const ShareZoneFile& entry, const QString& sourcePath,
                                   const std::optional<QByteArray>& identifier,
                                   const std::optional<DeviceAndInode>& status) const
{
    // Names that are no valid text all read with U+FFFD: their shown paths tell no two files apart.
    const bool pathTellsApart = !sourcePath.contains(QChar::ReplacementCharacter);
    if (const std::optional<QString> source = canonicalSourcePath(entry);
        pathTellsApart && source && *source == sourcePath)
        return true;
    const bool inInbox = isInsideInbox(entry);
    if (pathTellsApart && inInbox && canonicalPath(entry.path) == sourcePath)
        return true;
    if (isRenamedInboxCopy(sourcePath, entry))
        return true;
    if (identifier) {
        std::optional<QByteArray> entryIdentifier;
        if (inInbox) {
            entryIdentifier = fileResourceIdentifier(QUrl::fromLocalFile(entry.path));
        } else {
            const QUrl url = resolvedURL(entry);
            entryIdentifier =
                withAccess(m_grants, true, url.toLocalFile(), [&] { return fileResourceIdentifier(url); });
        }
        if (entryIdentifier && *entryIdentifier == *identifier)
            return true;
    }
    if (status) {
        const std::optional<DeviceAndInode> entryStatus = deviceAndInode(entry);
        return entryStatus && *entryStatus == *status;
    }
    return false;
}

std::optional<ShareZoneManager::PendingAdd> ShareZoneManager::resolveDropped(const QUrl& url,
                                                                             const std::optional<QString>& inbox)
{
    if (!url.isLocalFile())
        return std::nullopt;
    PendingAdd add;
    add.url = url;
    // A name that is no valid text is shown with U+FFFD; its bytes stay in the URL and the bookmark.
    const QByteArray native = platform::nativePathOf(url);
    add.droppedPath = QFile::decodeName(native);
    const platform::NativeFileStatus dropped = platform::nativeFileStatus(native);
    if (!dropped.exists)
        return std::nullopt;
    add.sourcePath = canonicalPath(add.droppedPath);
    add.identifier = fileResourceIdentifier(url);
    add.status = DeviceAndInode{dropped.device, dropped.inode};
    if (inbox) {
        QString name = QFileInfo(url.path()).fileName();
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        name.remove(QChar(u'\0'));
        if (name.isEmpty())
            name = QStringLiteral("file");
        const QString prefix = platform::uuidText(QUuid::createUuid()) + QLatin1Char('-');
        // The copy's name carries a prefix, so a name at the length limit is shortened to fit; the
        // entry keeps showing the name as dropped.
        add.destination =
            *inbox + QLatin1Char('/') + prefix + fittedInboxName(name, kMaxNameBytes - prefix.toUtf8().size());
        add.partial = *inbox + QLatin1Char('/') + partialCopyPrefix + platform::uuidText(QUuid::createUuid());
    }
    return add;
}

bool ShareZoneManager::copyWhole(const Copier& copier, const PendingAdd& add, const std::atomic<bool>& cancelled)
{
    if (!add.destination || !add.partial)
        return false;
    const QString folder = QFileInfo(*add.destination).path();
    const bool copied =
        copier(add.url, *add.partial, cancelled) && !cancelled.load()
        && ::rename(QFile::encodeName(*add.partial).constData(), QFile::encodeName(*add.destination).constData()) == 0;
    if (!copied && QFileInfo::exists(*add.partial))
        removeItemInsideFolder(*add.partial, folder);
    // Given up while it was renamed: no part of it stays in the inbox.
    if (copied && cancelled.load()) {
        removeItemInsideFolder(*add.destination, folder);
        return false;
    }
    return copied;
}

QList<ShareZoneManager::PendingAdd> ShareZoneManager::resolveDrop(const QList<QUrl>& urls,
                                                                  const std::optional<QString>& dataFolder)
{
    const std::optional<QString> inbox = makeInbox(dataFolder);
    // One file named twice (a URL and its path as text, or a link and its target) is taken in once, at
    // its last place in the drop.
    QList<PendingAdd> adds;
    QStringList keys;
    for (const QUrl& url : urls) {
        if (platform::workersStopping())
            return {};
        std::optional<PendingAdd> add = resolveDropped(url, inbox);
        if (!add)
            continue;
        const QString key = platform::hasTextPath(url) ? add->sourcePath : QString::fromLatin1(url.toEncoded());
        if (const qsizetype at = keys.indexOf(key); at >= 0) {
            keys.removeAt(at);
            adds.removeAt(at);
        }
        keys.append(key);
        adds.append(std::move(*add));
    }
    // Only the last files dropped can stay listed: the rest are never copied.
    if (adds.size() > maxFiles)
        adds = adds.mid(adds.size() - maxFiles);
    return adds;
}

std::optional<ShareZoneManager::PendingAdd> ShareZoneManager::prepareAdd(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    purgeHiddenFiles(false);
    std::optional<PendingAdd> add = resolveDropped(url, inboxDirectory());
    if (add)
        add->accessStarted = m_grants.startAccess(add->droppedPath);
    else
        withAccess(m_grants, true, QFile::decodeName(platform::nativePathOf(url)), [] {});
    return add;
}

void ShareZoneManager::addFile(const QUrl& url)
{
    const std::optional<PendingAdd> add = prepareAdd(url);
    if (!add)
        return;
    const std::atomic<bool> running{false};
    QStringList stale = finishAdd(*add, copyWhole(m_copier, *add, running));
    enforceLimitAndSave(&stale);
    if (const std::optional<QString> inbox = inboxDirectory()) {
        for (const QString& path : std::as_const(stale))
            removeItemInsideFolder(path, *inbox);
    }
}

void ShareZoneManager::addFileInBackground(const QUrl& url)
{
    addFilesInBackground({url});
}

void ShareZoneManager::addFilesInBackground(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    addFilesInBackground([urls] { return urls; });
}

void ShareZoneManager::addFilesInBackground(std::function<QList<QUrl>()> urlsOf)
{
    purgeHiddenFiles(false);
    ++m_resolving;
    if (m_resolving == 1 && m_copying.isEmpty())
        emit addingChanged();
    const quint64 generation = m_clearGeneration;
    platform::runInBackground(
        this, [urlsOf = std::move(urlsOf), dataFolder = m_dataFolder()] { return resolveDrop(urlsOf(), dataFolder); },
        [this, generation](const QList<PendingAdd>& adds) {
            --m_resolving;
            // The zone was cleared while the drop was being looked at: what was cleared stays cleared.
            if (generation == m_clearGeneration)
                startCopies(adds);
            if (m_resolving == 0 && m_copying.isEmpty())
                emit addingChanged();
        });
}

void ShareZoneManager::startCopies(const QList<PendingAdd>& adds)
{
    for (PendingAdd add : adds) {
        add.accessStarted = m_grants.startAccess(add.droppedPath);
        if (!add.destination) {
            // No inbox: kept in place by bookmark, in drop order behind the copies still running.
            m_copying.append(RunningCopy{add, std::make_shared<std::atomic<bool>>(false), true, false});
            continue;
        }
        if (std::any_of(m_copying.cbegin(), m_copying.cend(),
                        [&](const RunningCopy& copy) { return copy.add.sourcePath == add.sourcePath; })) {
            if (add.accessStarted)
                m_grants.stopAccess(add.droppedPath);
            continue;
        }
        const RunningCopy copy{add, std::make_shared<std::atomic<bool>>(false)};
        m_copying.append(copy);
        platform::runInBackground(
            this,
            // A copy given up meanwhile (the zone was cleared, or the program is leaving) leaves no part
            // of itself in the inbox.
            [copier = m_copier, copy] { return copyWhole(copier, copy.add, *copy.cancelled); },
            [this, copy](bool copied) {
                const auto running = std::find_if(m_copying.begin(), m_copying.end(), [&](const RunningCopy& other) {
                    return other.cancelled == copy.cancelled;
                });
                // Given up: the zone was cleared while it ran, and what was cleared stays cleared. A copy
                // that ended before it saw the clear leaves nothing in the inbox either.
                if (running == m_copying.end()) {
                    if (copied && copy.add.destination)
                        removeInboxItemsInBackground({*copy.add.destination});
                    return;
                }
                running->done = true;
                running->copied = copied;
                finishCopiesInDropOrder();
            });
    }
    emit addingChanged();
    finishCopiesInDropOrder();
}

void ShareZoneManager::finishCopiesInDropOrder()
{
    // A copy that ends early waits for those dropped before it, so the list keeps the drop's order
    // whichever copy is quicker.
    if (m_copying.isEmpty() || !m_copying.first().done)
        return;
    // One per event-loop turn: each is weighed against every listed file on the file system, and a drop
    // whose files all ended at once held the main thread for the sum of them.
    const RunningCopy copy = m_copying.takeFirst();
    m_staleInboxItems += finishAdd(copy.add, copy.copied);
    if (!m_copying.isEmpty() && m_copying.first().done) {
        if (!m_finishQueued) {
            m_finishQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_finishQueued = false;
                finishCopiesInDropOrder();
            });
        }
        return;
    }
    QStringList stale = std::exchange(m_staleInboxItems, {});
    enforceLimitAndSave(&stale);
    removeInboxItemsInBackground(stale);
    emit addingChanged();
}

void ShareZoneManager::removeInboxItemsInBackground(const QStringList& paths)
{
    const std::optional<QString> inbox = inboxDirectory();
    if (paths.isEmpty() || !inbox)
        return;
    platform::runInBackground(
        this,
        [paths, inbox = *inbox] {
            for (const QString& path : paths)
                removeItemInsideFolder(path, inbox);
        },
        [] {});
}

void ShareZoneManager::sweepInbox()
{
    const std::optional<QString> data = m_dataFolder();
    if (!data || data->isEmpty())
        return;
    const QString inbox = standardizedPath(*data + QStringLiteral("/ShareZoneInbox"));
    platform::runInBackground(
        this,
        [inbox] {
            return QDir(inbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        },
        [this, inbox](const QStringList& names) {
            // Only what a copy cut off by the program's end left: a finished copy stays even when no
            // list names it (the list may be one that was lost and started afresh). Asked now, not when
            // the listing began: a copy started meanwhile is writing its own partial file.
            QSet<QString> running;
            for (const RunningCopy& copy : std::as_const(m_copying)) {
                if (copy.add.partial)
                    running.insert(QFileInfo(*copy.add.partial).fileName());
            }
            QStringList leftovers;
            for (const QString& entry : names) {
                if (entry.startsWith(partialCopyPrefix) && !running.contains(entry))
                    leftovers.append(inbox + QLatin1Char('/') + entry);
            }
            removeInboxItemsInBackground(leftovers);
        });
}

QStringList ShareZoneManager::finishAdd(const PendingAdd& add, bool copied)
{
    QStringList stale;
    // What is stored now, which may have changed while the copy was made.
    QList<ShareZoneFile> duplicates;
    for (const ShareZoneFile& entry : std::as_const(m_files)) {
        if (isDuplicate(entry, add.sourcePath, add.identifier, add.status))
            duplicates.append(entry);
    }
    // The copy came first: an earlier copy is deleted only once the new one exists, and the file
    // dropped is never deleted, even when it is itself an earlier copy.
    QSet<QUuid> replaced;
    for (const ShareZoneFile& duplicate : std::as_const(duplicates)) {
        const bool inInbox = isInsideInbox(duplicate);
        // Without a new copy an earlier copy stays listed: it is still the only copy there is.
        if (!copied && inInbox)
            continue;
        if (copied && inInbox && canonicalPath(duplicate.path) != add.sourcePath)
            stale.append(duplicate.path);
        replaced.insert(duplicate.id);
    }
    if (!replaced.isEmpty()) {
        QSet<QUuid> hidden = m_hidden;
        for (const QUuid& id : std::as_const(replaced))
            hidden.remove(id);
        setHiddenFromShareIDs(std::move(hidden));
    }
    QList<ShareZoneFile> files = m_files;
    files.resize(removeEntriesWithIDs(files, replaced));
    if (copied) {
        files.prepend(ShareZoneFile{QUuid::createUuid(), *add.destination, m_clock.now(), std::nullopt,
                                    strippedDisplayName(add.url), add.sourcePath});
    } else {
        files.prepend(ShareZoneFile{QUuid::createUuid(), add.sourcePath, m_clock.now(), m_grants.create(add.url),
                                    std::nullopt, std::nullopt});
    }
    setFiles(std::move(files));
    if (add.accessStarted)
        m_grants.stopAccess(add.droppedPath);
    return stale;
}

void ShareZoneManager::enforceLimitAndSave(QStringList* stale)
{
    if (m_files.size() > maxFiles) {
        for (qsizetype i = maxFiles; i < m_files.size(); ++i) {
            if (isInsideInbox(m_files[i]))
                stale->append(m_files[i].path);
        }
        setFiles(m_files.mid(0, maxFiles));
    }
    QSet<QUuid> kept;
    for (const ShareZoneFile& file : std::as_const(m_files)) {
        if (m_hidden.contains(file.id))
            kept.insert(file.id);
    }
    setHiddenFromShareIDs(std::move(kept));
    saveFiles();
}

void ShareZoneManager::purgeHiddenFiles(bool bumpEpoch)
{
    QList<ShareZoneFile> hidden;
    for (const ShareZoneFile& file : std::as_const(m_files)) {
        if (m_hidden.contains(file.id))
            hidden.append(file);
    }
    const QSet<QUuid> ids = m_hidden;
    setHiddenFromShareIDs({});
    if (bumpEpoch || !hidden.isEmpty())
        setShareOutcomeEpoch(m_epoch + 1);
    if (hidden.isEmpty())
        return;
    for (const ShareZoneFile& file : std::as_const(hidden))
        deleteInboxItem(file);
    removeIds(ids);
    saveFiles();
}

void ShareZoneManager::markSharedFilesHidden(const QSet<QString>& paths)
{
    if (paths.isEmpty())
        return;
    QSet<QUuid> hidden = m_hidden;
    for (const ShareZoneFile& file : std::as_const(m_files)) {
        if (paths.contains(standardizedPath(file.path))
            || paths.contains(standardizedPath(shareURL(file).toLocalFile())))
            hidden.insert(file.id);
    }
    setHiddenFromShareIDs(std::move(hidden));
}

void ShareZoneManager::removeFile(const ShareZoneFile& file)
{
    deleteInboxItem(file);
    QSet<QUuid> hidden = m_hidden;
    hidden.remove(file.id);
    setHiddenFromShareIDs(std::move(hidden));
    removeIds({file.id});
    saveFiles();
}

void ShareZoneManager::clearFiles()
{
    cancelCopies();
    for (const ShareZoneFile& file : std::as_const(m_files))
        deleteInboxItem(file);
    setHiddenFromShareIDs({});
    setFiles({});
    saveFiles();
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneManager.cpp"
