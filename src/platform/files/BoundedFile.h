#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <expected>

namespace tessarine::platform {

// Reading a file that came from outside the program (the preferences file, a copied or previewed file,
// a calendar): a FIFO would block the reader for good, a link to /dev/zero or a huge file would never
// end or exhaust memory. These checks look at what the path really is before reading a byte.
enum class FileReadError {
    Missing,
    // A folder, FIFO, socket or device, also when reached through a link.
    NotRegularFile,
    TooLarge,
    Unreadable,
};

// One short English phrase for logs and error states ("not a regular file").
QString describeFileReadError(FileReadError error);

// The size of `path` when it is a regular file (links followed) of at most `maxBytes`. Never opens
// it for reading, so it never blocks.
std::expected<qint64, FileReadError> checkRegularFile(const QString& path, qint64 maxBytes);

// The whole content of `path` when it is a regular file of at most `maxBytes`, also when it grows
// while being read. Opens without blocking, so a FIFO put in place of the file is refused at once.
std::expected<QByteArray, FileReadError> readRegularFile(const QString& path, qint64 maxBytes);

// A descriptor open for reading on `path` when it is a regular file of at most `maxBytes`: opened
// without waiting (a FIFO is refused, never read) and checked on what was opened, not on the path, so
// nothing put in its place meanwhile is read; its size then in `size`. The caller closes it. What
// every read below, and every other read of a file the program did not write, starts with.
std::expected<int, FileReadError> openRegularDescriptor(const QString& path, qint64 maxBytes, qint64* size = nullptr);
// The same for a path given as the file system's own bytes, which a name in another encoding than the
// locale's must keep to be found; `extraFlags` are added to the open's (O_NOFOLLOW, say).
std::expected<int, FileReadError> openRegularDescriptor(const QByteArray& nativePath, qint64 maxBytes,
                                                        qint64* size = nullptr, int extraFlags = 0);

// `file` opened for reading on `path` through openRegularDescriptor; the size it had. For readers that read as they go (a
// picture decoder, a PDF library): each stops at the size it was given or at what it needs.
std::expected<qint64, FileReadError> openRegularFile(const QString& path, qint64 maxBytes, QFile& file,
                                                     QIODevice::OpenMode mode = QIODevice::ReadOnly);

} // namespace tessarine::platform
