/*
 * Opens and reads files up to a size limit, accepting nothing but regular files.
 * openRegularDescriptor holds the checks on an opened file; readRegularFile and openRegularFile
 * both go through it and differ in who ends up owning the descriptor, a local UniqueDescriptor or
 * the caller's QFile. checkRegularFile looks only at the path, so its answer can be out of date by
 * the time the file is opened. Failures come back as a FileReadError, and a size equal to maxBytes
 * is still accepted.
 */
#include "platform/files/BoundedFile.h"
#include "platform/files/UniqueDescriptor.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::platform {

namespace {

// ENOTDIR means a parent in the path is not a folder, so the file cannot exist either; other
// errors, such as a denied permission, count as Unreadable.
FileReadError errorForErrno(int error)
{
    return error == ENOENT || error == ENOTDIR ? FileReadError::Missing : FileReadError::Unreadable;
}

} // namespace

QString describeFileReadError(FileReadError error)
{
    switch (error) {
    case FileReadError::Missing:
        return QStringLiteral("no such file");
    case FileReadError::NotRegularFile:
        return QStringLiteral("not a regular file");
    case FileReadError::TooLarge:
        return QStringLiteral("file too large");
    case FileReadError::Unreadable:
        return QStringLiteral("file could not be read");
    }
    return {};
}

std::expected<qint64, FileReadError> checkRegularFile(const QString& path, qint64 maxBytes)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::unexpected(errorForErrno(errno));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(FileReadError::NotRegularFile);
    if (info.st_size > maxBytes)
        return std::unexpected(FileReadError::TooLarge);
    return qint64(info.st_size);
}

std::expected<QByteArray, FileReadError> readRegularFile(const QString& path, qint64 maxBytes)
{
    qint64 size = 0;
    const std::expected<int, FileReadError> opened = openRegularDescriptor(path, maxBytes, &size);
    if (!opened)
        return std::unexpected(opened.error());
    const UniqueDescriptor fd(*opened);

    QByteArray bytes;
    // The size at opening is only a hint for the allocation; the loop reads to the end of the file
    // whatever it says.
    bytes.reserve(qsizetype(size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(FileReadError::Unreadable);
        }
        if (got == 0)
            break;
        // Tested before appending, so bytes never outgrows the limit: with maxBytes 100000, a
        // first chunk of 65536 fits, but 40000 more would make 105536 and ends in TooLarge.
        if (bytes.size() + got > maxBytes)
            return std::unexpected(FileReadError::TooLarge);
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

std::expected<int, FileReadError> openRegularDescriptor(const QString& path, qint64 maxBytes, qint64* size)
{
    return openRegularDescriptor(QFile::encodeName(path), maxBytes, size);
}

std::expected<int, FileReadError> openRegularDescriptor(const QByteArray& nativePath, qint64 maxBytes, qint64* size,
                                                        int extraFlags)
{
    // What is plainly not a regular file is refused before it is opened: opening a FIFO, even without
    // blocking, lets go a writer waiting in its own open, which then meets a reader that is gone; opening a
    // device can act on it. A link is left to the open, which follows it or refuses it as asked.
    struct stat before {};
    const int looked =
        (extraFlags & O_NOFOLLOW) ? ::lstat(nativePath.constData(), &before) : ::stat(nativePath.constData(), &before);
    // A failed lookup is not reported here but left to the open below, whose errno then picks the
    // error.
    if (looked == 0 && !S_ISREG(before.st_mode) && !S_ISLNK(before.st_mode))
        return std::unexpected(FileReadError::NotRegularFile);
    // O_NONBLOCK: what was swapped for a FIFO since would otherwise wait for a writer.
    UniqueDescriptor fd(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags));
    if (fd.get() < 0)
        return std::unexpected(errorForErrno(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return std::unexpected(FileReadError::Unreadable);
    if (!S_ISREG(status.st_mode))
        return std::unexpected(FileReadError::NotRegularFile);
    if (status.st_size > maxBytes)
        return std::unexpected(FileReadError::TooLarge);
    if (size)
        *size = qint64(status.st_size);
    // Every failure after the open closes the descriptor through fd; release() keeps it open for
    // the caller.
    return fd.release();
}

std::expected<qint64, FileReadError> openRegularFile(const QString& path, qint64 maxBytes, QFile& file,
                                                     QIODevice::OpenMode mode)
{
    qint64 size = 0;
    const std::expected<int, FileReadError> opened = openRegularDescriptor(path, maxBytes, &size);
    if (!opened)
        return std::unexpected(opened.error());
    // AutoCloseHandle makes file close the descriptor later. When this open fails, file has not
    // taken it over, so it is closed here.
    if (!file.open(*opened, mode, QFileDevice::AutoCloseHandle)) {
        ::close(*opened);
        return std::unexpected(FileReadError::Unreadable);
    }
    return size;
}

} // namespace tessarine::platform
