#include "widgets/files/DropzoneManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/NativePath.h"

#include <QFile>
#include <QFileInfo>

namespace tessarine::widgets::files {

QJsonObject DroppedFile::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), platform::uuidText(id)},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("addedAt"), platform::referenceSeconds(addedAt)}};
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
    if (!reader.ok())
        return std::nullopt;
    return file;
}

QString DroppedFile::imageTaskKey() const
{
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
        if (exists(file))
            kept.append(file);
    }
    setFiles(std::move(kept));
    saveFiles();
}

void DropzoneManager::saveFiles()
{
    QJsonArray array;
    for (const DroppedFile& file : m_files)
        array.append(file.toJson());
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

void DropzoneManager::removeFile(const DroppedFile& file)
{
    QList<DroppedFile> files = m_files;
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
