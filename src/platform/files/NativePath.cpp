/*
 * Turns local file names from bytes into URLs and back without losing a byte. A name counts as
 * text when decoding it and encoding it again gives the same bytes.
 */
#include "platform/files/NativePath.h"

#include <QFile>

#include <sys/stat.h>

namespace tessarine::platform {

QUrl fileUrlFromNativePath(const QByteArray& native)
{
    const QString decoded = QFile::decodeName(native);
    if (QFile::encodeName(decoded) == native)
        return QUrl::fromLocalFile(decoded);
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + native.toPercentEncoding("/"));
}

QByteArray nativePathOf(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The encoded path keeps bytes that are no valid UTF-8; the decoded one would replace them.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

bool hasTextPath(const QUrl& url)
{
    const QByteArray native = nativePathOf(url);
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

QString pathOrUrlArgument(const QUrl& url)
{
    // Tested first because hasTextPath is also true for URLs that are not local, whose empty bytes
    // survive the round trip.
    if (!url.isLocalFile())
        return QString::fromLatin1(url.toEncoded());
    return hasTextPath(url) ? url.toLocalFile() : QString::fromLatin1(url.toEncoded());
}

NativeFileStatus nativeFileStatus(const QByteArray& native)
{
    struct stat info {};
    // Any failure of stat, not just a missing file, leaves exists false.
    if (native.isEmpty() || ::stat(native.constData(), &info) != 0)
        return {};
    return {true, S_ISREG(info.st_mode), S_ISDIR(info.st_mode), quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace tessarine::platform
