#pragma once

#include <QByteArray>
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

} // namespace tessarine::platform
