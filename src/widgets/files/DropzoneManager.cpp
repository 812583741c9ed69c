/*
 * Keeps the shelf of dropped files, newest first and at most maxFiles long, and stores it in the
 * user defaults as JSON. A change passes a new list to setFiles, which signals if it differs, and
 * then saves. A single file is added directly; a list of URLs is checked on a worker against a
 * copy of the shelf, and the result is merged into the list as it stands by then. A bookmark,
 * where it resolves, decides where a file is; the stored path is the fallback.
 */
#include "widgets/files/DropzoneManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/NativePath.h"
#include "platform/work/WorkerPool.h"

#include <QFile>
#include <QFileInfo>

namespace tessarine::widgets::files {

QJsonObject DroppedFile::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), platform::uuidText(id)},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("addedAt"), platform::referenceSeconds(addedAt)}};
    // Left out rather than written empty, so a file without a bookmark reads back without one.
    if (bookmarkData)
        object.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(bookmarkData->toBase64()));
    return object;
}

std::optional<DroppedFile> DroppedFile::fromJson(const QJsonObject& object)
{
    platform::RecordReader reader(object);
    DroppedFile file{reader.requiredUuid(QStringLiteral("id")), reader.requiredString(QStringLiteral("path")),
                     reader.requiredDate(QStringLiteral("addedAt")),
                     reader.optionalData(QStringLiteral("bookmarkData"))};
    // One required field that cannot be read rejects the whole record; the bookmark may be absent.
    if (!reader.ok())
        return std::nullopt;
    return file;
}

QString DroppedFile::imageTaskKey() const
{
    // The size stands for the bookmark: the key of /tmp/a.png without one ends in |/tmp/a.png|0,
    // and gaining one changes it.
    return platform::uuidText(id) + QLatin1Char('|') + path + QLatin1Char('|')
           + QString::number(bookmarkData ? bookmarkData->size() : 0);
}

DropzoneSettingsStore::DropzoneSettingsStore(platform::UserDefaults& defaults)
    : ShelfSettings(defaults, maxItemsKey, collapseKey,
                    {QStringLiteral("tessarine_dropzone_expanded"), QStringLiteral("quorin_dropzone_expanded")})
{
}

DropzoneManager::DropzoneManager(platform::UserDefaults& defaults, platform::Clock& clock, FileGrants grants,
                                 QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock), m_grants(std::move(grants)), m_unreadable(defaults, key)
{
    loadFiles();
}

void DropzoneManager::setFiles(QList<DroppedFile> files)
{
    if (files == m_files)
        return;
    m_files = std::move(files);
    emit filesChanged();
}

bool DropzoneManager::exists(const DroppedFile& file) const
{
    if (file.bookmarkData) {
        if (const std::optional<QUrl> resolved = m_grants.resolve(*file.bookmarkData)) {
            // Once the bookmark resolves, its answer is final; the stored path is tried only when
            // it does not.
            return withAccess(m_grants, true, resolved->toLocalFile(),
                              [&] { return platform::nativeFileStatus(platform::nativePathOf(*resolved)).exists; });
        }
    }
    return QFileInfo::exists(file.path);
}

QUrl DropzoneManager::resolvedURL(const DroppedFile& file) const
{
    if (file.bookmarkData) {
        if (const std::optional<QUrl> resolved = m_grants.resolve(*file.bookmarkData))
            return *resolved;
    }
    return QUrl::fromLocalFile(file.path);
}

void DropzoneManager::loadFiles()
{
    const std::optional<QByteArray> stored = m_defaults.data(key);
    if (!stored)
        return;
    const auto decoded = platform::decodeRecordList<DroppedFile>(*stored, &DroppedFile::fromJson);
    if (!decoded) {
        // Kept as it is until a change is saved, and set aside before that.
        m_unreadable.markUnreadable();
        return;
    }
    QList<DroppedFile> kept;
    for (const DroppedFile& file : *decoded) {
        // The shelf never holds more than its limit; a longer stored list is cut as the next drop would
        // cut it, newest first, and the files past it are not looked at.
        if (kept.size() == maxFiles)
            break;
        // The limit counts files kept, so one that is gone takes up no place.
        if (exists(file))
            kept.append(file);
    }
    setFiles(std::move(kept));
    // Writes the checked list back, so the entries left out do not return at the next load.
    saveFiles();
}

void DropzoneManager::saveFiles()
{
    QJsonArray array;
    for (const DroppedFile& file : m_files)
        array.append(file.toJson());
    // Has to come before setData, which replaces the stored bytes.
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(key, platform::encodeRecordArray(array));
}

bool DropzoneManager::addFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    // A name that is no valid text is shown with U+FFFD; its bytes stay in the URL and the bookmark.
    const QByteArray native = platform::nativePathOf(url);
    const QString path = QFile::decodeName(native);
    return withAccess(m_grants, true, path, [&] {
        if (!platform::nativeFileStatus(native).exists)
            return false;
        const std::optional<QByteArray> bookmark = m_grants.create(url);
        QList<DroppedFile> files = m_files;
        // The path alone is not enough: names ending in the bytes FE and FF both show U+FFFD, yet
        // are different files. Comparing the native bytes tells them apart, and an entry whose
        // bookmark now leads elsewhere stays too.
        files.removeIf([&](const DroppedFile& file) {
            return file.path == path && platform::nativePathOf(resolvedURL(file)) == native;
        });
        files.prepend(DroppedFile{QUuid::createUuid(), path, m_clock.now(), bookmark});
        if (files.size() > maxFiles)
            files.resize(maxFiles);
        setFiles(std::move(files));
        saveFiles();
        return true;
    });
}

// Runs on a worker, so it works from the copies it is given and reads no member;
// addFilesInBackground merges the result.
DropzoneManager::ResolvedDrop DropzoneManager::resolveDrop(const QList<QUrl>& urls, const QList<DroppedFile>& shelf,
                                                           const FileGrants& grants)
{
    ResolvedDrop drop;
    for (const QUrl& url : urls) {
        if (platform::workersStopping())
            return {};
        if (!url.isLocalFile())
            continue;
        // A name that is no valid text is shown with U+FFFD; its bytes stay in the URL and the bookmark.
        const QByteArray native = platform::nativePathOf(url);
        const QString path = QFile::decodeName(native);
        std::optional<DroppedAdd> add = withAccess(grants, true, path, [&]() -> std::optional<DroppedAdd> {
            if (!platform::nativeFileStatus(native).exists)
                return std::nullopt;
            return DroppedAdd{path, native, grants.create(url)};
        });
        if (!add)
            continue;
        // A file named twice in one drop takes its last place.
        for (qsizetype i = 0; i < drop.adds.size(); ++i) {
            if (drop.adds[i].path == path && drop.adds[i].native == native) {
                drop.adds.removeAt(i);
                // Repeats were removed on earlier passes, so there is at most one match: a, b, a
                // leaves b, a.
                break;
            }
        }
        drop.adds.append(std::move(*add));
    }
    // Only the last ones dropped fit on the shelf.
    if (drop.adds.size() > maxFiles)
        drop.adds = drop.adds.mid(drop.adds.size() - maxFiles);
    // Matched after the trim. An entry for a file trimmed away needs no mark, since a full set of
    // adds pushes it off the shelf anyway.
    for (const DroppedFile& file : shelf) {
        for (const DroppedAdd& add : std::as_const(drop.adds)) {
            if (file.path != add.path)
                continue;
            QUrl resolved = QUrl::fromLocalFile(file.path);
            if (file.bookmarkData) {
                if (const std::optional<QUrl> url = grants.resolve(*file.bookmarkData))
                    resolved = *url;
            }
            if (platform::nativePathOf(resolved) == add.native)
                drop.replaced.insert(file.id);
        }
    }
    return drop;
}

void DropzoneManager::addFilesInBackground(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    ++m_adding;
    platform::runInBackground(
        this, [urls, shelf = m_files, grants = m_grants] { return resolveDrop(urls, shelf, grants); },
        [this](const ResolvedDrop& drop) {
            // Lowered before the empty check, so a drop that adds nothing is counted off too.
            --m_adding;
            if (drop.adds.isEmpty())
                return;
            // Starts from the shelf as it is now, not from the copy the worker got, so files added
            // or removed meanwhile are not undone.
            QList<DroppedFile> files = m_files;
            files.removeIf([&](const DroppedFile& file) { return drop.replaced.contains(file.id); });
            const QDateTime now = m_clock.now();
            // Each goes to the front, so the last dropped ends up first: dropping a, b on a shelf
            // of x, a gives b, a, x.
            for (const DroppedAdd& add : drop.adds)
                files.prepend(DroppedFile{QUuid::createUuid(), add.path, now, add.bookmark});
            if (files.size() > maxFiles)
                files.resize(maxFiles);
            setFiles(std::move(files));
            saveFiles();
        });
}

void DropzoneManager::removeFile(const DroppedFile& file)
{
    QList<DroppedFile> files = m_files;
    // Matched by id, so another entry with the same path stays.
    files.removeIf([&](const DroppedFile& entry) { return entry.id == file.id; });
    setFiles(std::move(files));
    saveFiles();
}

void DropzoneManager::clearFiles()
{
    setFiles({});
    saveFiles();
}

} // namespace tessarine::widgets::files

#include "moc_DropzoneManager.cpp"
