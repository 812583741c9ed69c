#include "widgets/files/ShareZoneFileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::widgets::files {

namespace {

const QRegularExpression& uuidPrefixExpression()
{
    static const QRegularExpression expression(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}-(.+)$"));
    return expression;
}

std::optional<QString> realPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
}

bool isInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

bool lstatPath(const QString& path, struct stat& info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Deletes without ever following a link; `path`'s folders are already known to be inside the folder.
bool removeTree(const QString& path)
{
    struct stat info {};
    if (!lstatPath(path, info))
        return false;
    if (S_ISDIR(info.st_mode)) {
        bool emptied = true;
        // System brings in links whose target is gone; a link is never descended into.
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            emptied = removeTree(path + QLatin1Char('/') + name) && emptied;
        return emptied && ::rmdir(QFile::encodeName(path).constData()) == 0;
    }
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

bool copyTree(const QString& source, const QString& destination)
{
    struct stat info {};
    if (!lstatPath(source, info))
        return false;
    const QByteArray to = QFile::encodeName(destination);
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(info.st_size > 0 ? info.st_size + 1 : PATH_MAX, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(source).constData(), target.data(), target.size());
        if (length < 0)
            return false;
        target.truncate(length);
        return ::symlink(target.constData(), to.constData()) == 0;
    }
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(to.constData(), (info.st_mode & 07777) | S_IRWXU) != 0)
            return false;
        const QStringList names =
            QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            if (!copyTree(source + QLatin1Char('/') + name, destination + QLatin1Char('/') + name))
                return false;
        }
        return true;
    }
    if (S_ISREG(info.st_mode))
        return QFile::copy(source, destination);
    return false;
}

} // namespace

QString standardizedPath(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

QString canonicalPath(const QString& path)
{
    const QString clean = standardizedPath(path);
    QString prefix = clean;
    QString rest;
    while (!prefix.isEmpty()) {
        if (const std::optional<QString> resolved = realPath(prefix))
            return standardizedPath(*resolved + rest);
        const qsizetype slash = prefix.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        rest.prepend(prefix.mid(slash));
        prefix.truncate(slash);
    }
    return clean;
}

std::optional<DeviceAndInode> fileStatus(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return DeviceAndInode{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

std::optional<QByteArray> fileResourceIdentifier(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const std::optional<DeviceAndInode> status = fileStatus(url.toLocalFile());
    if (!status)
        return std::nullopt;
    QByteArray bytes(16, '\0');
    std::memcpy(bytes.data(), &status->device, 8);
    std::memcpy(bytes.data() + 8, &status->inode, 8);
    return bytes;
}

std::optional<QString> withoutUuidPrefix(const QString& name)
{
    const QRegularExpressionMatch match = uuidPrefixExpression().match(name);
    if (!match.hasMatch() || match.capturedLength(1) == 0)
        return std::nullopt;
    return match.captured(1);
}

QString strippedDisplayName(const QUrl& url)
{
    const QString last = QFileInfo(url.path()).fileName();
    QString name = last;
    while (const std::optional<QString> shorter = withoutUuidPrefix(name))
        name = *shorter;
    return name.isEmpty() ? last : name;
}

bool copyItem(const QString& source, const QString& destination)
{
    const QString from = canonicalPath(source);
    const QString to = canonicalPath(destination);
    // A folder copied into itself would never end.
    if (to == from || isInside(to, from))
        return false;
    struct stat existing {};
    if (lstatPath(destination, existing))
        return false;
    if (copyTree(source, destination))
        return true;
    removeTree(destination);
    return false;
}

bool removeItemInsideFolder(const QString& path, const QString& folder)
{
    const QString clean = standardizedPath(path);
    const QString parent = canonicalPath(QFileInfo(clean).path());
    const QString owner = canonicalPath(folder);
    if (parent != owner && !isInside(parent, owner))
        return false;
    return removeTree(parent + QLatin1Char('/') + QFileInfo(clean).fileName());
}

} // namespace tessarine::widgets::files
