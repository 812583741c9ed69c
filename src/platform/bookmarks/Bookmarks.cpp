/*
 * Turns a local file's location into a small JSON record and back, and counts started accesses per
 * path. Creating a record looks the file up and stores the device and inode found there; resolving
 * looks the stored path up again and compares the two pairs of numbers. Failures come back as an
 * Error value in std::expected. The access counts are one process-wide table behind one mutex and
 * are separate from the records: resolving starts no access, and starting one needs no bookmark.
 */
#include "platform/bookmarks/Bookmarks.h"

#include "platform/files/NativePath.h"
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
// Device and inode are decimal text, as JSON numbers cannot hold every 64-bit value. A path that is no
// valid text also keeps its bytes, base64, under "nativePath"; "path" then shows it with U+FFFD.

namespace tessarine::platform {

namespace {

constexpr auto kMagic = "vantorel.Tessarine";

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
};

// Empty when nothing exists at the path, which the callers report as FileNotFound.
std::optional<FileIdentity> identityOf(const QByteArray& native)
{
    const NativeFileStatus status = nativeFileStatus(native);
    if (!status.exists)
        return std::nullopt;
    return FileIdentity{status.device, status.inode};
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    return identityOf(QFile::encodeName(path));
}

// `native` is passed only for a path that text cannot hold exactly. Left empty, the record gets no
// "nativePath" key and resolve() goes by "path" alone.
QByteArray encodedRecord(const QString& path, const FileIdentity& identity, const QByteArray& native = {})
{
    QJsonObject record;
    record.insert(QStringLiteral("bookmark"), QLatin1String(kMagic));
    record.insert(QStringLiteral("version"), 1);
    record.insert(QStringLiteral("path"), path);
    if (!native.isEmpty())
        record.insert(QStringLiteral("nativePath"), QString::fromLatin1(native.toBase64()));
    record.insert(QStringLiteral("device"), QString::number(identity.device));
    record.insert(QStringLiteral("inode"), QString::number(identity.inode));
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// Access is started and stopped from worker threads too (background git runs).
QMutex& accessMutex()
{
    static QMutex mutex;
    return mutex;
}

// Hold accessMutex() for as long as the returned reference, or an iterator into it, is in use.
QHash<QString, int>& accessCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

} // namespace

QUrl Bookmarks::Resolved::url() const
{
    return nativePath.isEmpty() ? QUrl::fromLocalFile(path) : fileUrlFromNativePath(nativePath);
}

std::expected<QByteArray, Bookmarks::Error> Bookmarks::create(const QUrl& fileUrl)
{
    if (!fileUrl.isLocalFile())
        return std::unexpected(Error::NotAFileUrl);
    // A path that text can hold takes the common route, so it is cleaned and stored without bytes;
    // only other names go on below, with their bytes kept as they came.
    if (hasTextPath(fileUrl))
        return createFromPath(fileUrl.toLocalFile());
    const QByteArray native = nativePathOf(fileUrl);
    if (!native.startsWith('/'))
        return std::unexpected(Error::NotAFileUrl);
    const auto identity = identityOf(native);
    if (!identity)
        return std::unexpected(Error::FileNotFound);
    return encodedRecord(QFile::decodeName(native), *identity, native);
}

std::expected<QByteArray, Bookmarks::Error> Bookmarks::createFromPath(const QString& path)
{
    if (path.isEmpty())
        return std::unexpected(Error::NotAFileUrl);
    // A relative path is fixed against the current directory now, so the record means the same
    // file when resolved from another one. Cleaning makes "/a/./b//c" into "/a/b/c".
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto identity = identityOf(absolute);
    if (!identity)
        return std::unexpected(Error::FileNotFound);
    return encodedRecord(absolute, *identity);
}

std::expected<Bookmarks::Resolved, Bookmarks::Error> Bookmarks::resolve(const QByteArray& bookmark)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bookmark, &parseError);
    // Reading goes on after a failed parse: the object is then empty, every field reads as empty,
    // and the one check below turns it all down.
    const QJsonObject record = document.object();
    const QString path = record.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = record.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = record.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    const QByteArray native = QByteArray::fromBase64(record.value(QStringLiteral("nativePath")).toString().toLatin1());
    // Device and inode must be decimal strings: a bare JSON number reads as an empty string here
    // and fails the conversion.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || record.value(QStringLiteral("bookmark")).toString() != QLatin1String(kMagic) || !QDir::isAbsolutePath(path)
        || !deviceOk || !inodeOk || (!native.isEmpty() && !native.startsWith('/')))
        return std::unexpected(Error::Malformed);

    // The bytes win when present, since "path" then holds U+FFFD marks and does not name the file.
    const auto identity = native.isEmpty() ? identityOf(path) : identityOf(native);
    if (!identity)
        return std::unexpected(Error::FileNotFound);
    // One differing number is enough: inode 1234 stored and 1235 found gives a stale result, which
    // is still a success and carries the path.
    Resolved resolved{path, identity->device != device || identity->inode != inode, native};
    if (resolved.isStale)
        qCDebug(lcBookmarks) << "Bookmark of" << path << "is stale: the file there was replaced";
    return resolved;
}

bool Bookmarks::startAccessing(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QMutexLocker lock(&accessMutex());
    // A new key starts at 0, so the first start makes it 1. Cleaned keys let "/a/b/" and "/a/b"
    // share one count.
    ++accessCounts()[QDir::cleanPath(path)];
    return true;
}

void Bookmarks::stopAccessing(const QString& path)
{
    const QMutexLocker lock(&accessMutex());
    auto& counts = accessCounts();
    const QString key = QDir::cleanPath(path);
    auto it = counts.find(key);
    // A stop without a start changes nothing, so no count falls below zero.
    if (it == counts.end())
        return;
    // From 2 the count drops to 1 and stays; from 1 it reaches 0 and the entry goes, so the table
    // holds only paths in use.
    if (--*it <= 0)
        counts.erase(it);
}

int Bookmarks::activeAccessCount(const QString& path)
{
    const QMutexLocker lock(&accessMutex());
    // Reads 0 for an unknown path without adding an entry, as operator[] would.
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
