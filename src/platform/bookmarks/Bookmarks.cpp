#include "platform/bookmarks/Bookmarks.h"

#include "platform/log/LogCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <sys/stat.h>

// A bookmark is compact JSON:
//   {"bookmark": "vantorel.Tessarine", "version": 1, "path": "/abs/path", "device": "2049", "inode": "1234"}
// Device and inode are decimal text, as JSON numbers cannot hold every 64-bit value.

namespace tessarine::platform {

namespace {

constexpr auto kMagic = "vantorel.Tessarine";

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
};

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

// Access is started and stopped from worker threads too (background git runs).
QMutex& accessMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, int>& accessCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

} // namespace

std::expected<QByteArray, Bookmarks::Error> Bookmarks::create(const QUrl& fileUrl)
{
    if (!fileUrl.isLocalFile())
        return std::unexpected(Error::NotAFileUrl);
    return createFromPath(fileUrl.toLocalFile());
}

std::expected<QByteArray, Bookmarks::Error> Bookmarks::createFromPath(const QString& path)
{
    if (path.isEmpty())
        return std::unexpected(Error::NotAFileUrl);
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto identity = identityOf(absolute);
    if (!identity)
        return std::unexpected(Error::FileNotFound);
    QJsonObject record;
    record.insert(QStringLiteral("bookmark"), QLatin1String(kMagic));
    record.insert(QStringLiteral("version"), 1);
    record.insert(QStringLiteral("path"), absolute);
    record.insert(QStringLiteral("device"), QString::number(identity->device));
    record.insert(QStringLiteral("inode"), QString::number(identity->inode));
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::expected<Bookmarks::Resolved, Bookmarks::Error> Bookmarks::resolve(const QByteArray& bookmark)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bookmark, &parseError);
    const QJsonObject record = document.object();
    const QString path = record.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = record.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = record.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || record.value(QStringLiteral("bookmark")).toString() != QLatin1String(kMagic) || !QDir::isAbsolutePath(path)
        || !deviceOk || !inodeOk)
        return std::unexpected(Error::Malformed);

    const auto identity = identityOf(path);
    if (!identity)
        return std::unexpected(Error::FileNotFound);
    Resolved resolved{path, identity->device != device || identity->inode != inode};
    if (resolved.isStale)
        qCDebug(lcBookmarks) << "Bookmark of" << path << "is stale: the file there was replaced";
    return resolved;
}

bool Bookmarks::startAccessing(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QMutexLocker lock(&accessMutex());
    ++accessCounts()[QDir::cleanPath(path)];
    return true;
}

void Bookmarks::stopAccessing(const QString& path)
{
    const QMutexLocker lock(&accessMutex());
    auto& counts = accessCounts();
    const QString key = QDir::cleanPath(path);
    auto it = counts.find(key);
    if (it == counts.end())
        return;
    if (--*it <= 0)
        counts.erase(it);
}

int Bookmarks::activeAccessCount(const QString& path)
{
    const QMutexLocker lock(&accessMutex());
    return accessCounts().value(QDir::cleanPath(path));
}

QString Bookmarks::errorMessage(Error error)
{
    switch (error) {
    case Error::NotAFileUrl:
        return QStringLiteral("The location is not a local file.");
    case Error::FileNotFound:
        return QStringLiteral("The file couldn't be found.");
    case Error::Malformed:
        return QStringLiteral("The bookmark data is not valid.");
    }
    return {};
}

} // namespace tessarine::platform
