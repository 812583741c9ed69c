/*
 * Copies files into a given folder on background workers, running at most one copy per key, and
 * deletes a file only after checking where it lies. A request starts at once or takes the single
 * waiting slot of its key. When a copy ends, its completion reports the result or, after a cancel,
 * removes what landed, and then looks at the waiting slot.
 */
#include "platform/paths/OwnedFiles.h"

#include "platform/files/BoundedFile.h"
#include "platform/work/WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::platform {

namespace {

// Copies `source`, a regular file of at most `maxBytes`, into a new temporary file inside `folder`;
// the file's path, or none.
std::optional<QString> copyIntoFolder(const QString& source, const QString& folder, qint64 maxBytes)
{
    // Opened without waiting: a FIFO would otherwise hold the worker until something writes to it.
    QFile in;
    if (!openRegularFile(source, maxBytes, in))
        return std::nullopt;
    // Made in the target folder because rename() cannot cross file systems. Until auto-remove is
    // turned off below, every early return also deletes the partial file.
    QTemporaryFile out(folder + QStringLiteral("/.incoming-XXXXXX"));
    if (!out.open())
        return std::nullopt;
    char buffer[64 * 1024];
    qint64 copied = 0;
    while (true) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        // A file still growing past the bound is not a picture someone picked.
        copied += n;
        // With a bound of 100000, a first full read of 65536 bytes passes; a second one makes
        // 131072 and is refused before it is written.
        if (copied > maxBytes || out.write(buffer, n) != n)
            return std::nullopt;
    }
    // Brings out a write error still hidden in the buffer before the file can replace a good one.
    if (!out.flush())
        return std::nullopt;
    out.setAutoRemove(false);
    return out.fileName();
}

// `source` copied over `destination` inside `folder`; false, with nothing changed, when either step
// fails.
bool replaceFileWithCopy(const QString& source, const QString& destination, const QString& folder, qint64 maxBytes)
{
    if (!QDir().mkpath(folder))
        return false;
    const std::optional<QString> incoming = copyIntoFolder(source, folder, maxBytes);
    if (!incoming)
        return false;
    // rename() replaces the destination in one step.
    if (std::rename(QFile::encodeName(*incoming).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(*incoming);
        return false;
    }
    return true;
}

} // namespace

OwnedFileCopies::OwnedFileCopies(QObject* parent) : QObject(parent)
{
}

void OwnedFileCopies::replaceWithCopy(const QString& key, const QString& source, const QString& destination,
                                      const QString& folder, qint64 maxBytes, Done done)
{
    Copy copy{source, destination, folder, maxBytes, std::move(done)};
    if (m_running.contains(key)) {
        m_waiting.insert(key, std::move(copy));
        return;
    }
    start(key, std::move(copy));
}

void OwnedFileCopies::start(const QString& key, Copy copy)
{
    m_running.insert(key);
    runInBackground(
        this,
        [source = copy.source, destination = copy.destination, folder = copy.folder, maxBytes = copy.maxBytes] {
            return replaceFileWithCopy(source, destination, folder, maxBytes);
        },
        [this, key, destination = copy.destination, folder = copy.folder, done = std::move(copy.done)](bool copied) {
            m_running.remove(key);
            // Taking the mark out as it is tested limits a cancel to the copy that was running;
            // one asked for afterwards still reports normally.
            if (m_cancelled.remove(key)) {
                // After a failed copy the destination may still hold an earlier file, so it is
                // left alone.
                if (copied)
                    removeFileInsideFolder(destination, folder);
            } else if (done) {
                done(copied);
            }
            // The handler above may have started another copy of this key, and two must not run at
            // once.
            if (m_waiting.contains(key) && !m_running.contains(key))
                start(key, m_waiting.take(key));
        });
}

void OwnedFileCopies::cancel(const QString& key)
{
    m_waiting.remove(key);
    // Marked only while a copy runs: a mark left with none running would swallow the next copy of
    // this key.
    if (m_running.contains(key))
        m_cancelled.insert(key);
}

QString customPictureExtension(const QString& sourcePath)
{
    static const QSet<QString> kKept{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("icns")};
    // "Photo.JPG" gives "jpg", while "scan.webp" gives "png".
    const QString suffix = QFileInfo(sourcePath).suffix().toLower();
    return kKept.contains(suffix) ? suffix : QStringLiteral("png");
}

bool removeFileInsideFolder(const QString& path, const QString& folder)
{
    const QFileInfo file(path);
    // The link test is needed because isFile() follows links and accepts one that points to a
    // regular file.
    if (file.isSymLink() || !file.isFile())
        return false;
    // Only the direct parent counts: for folder /a, the file /a/b/x.png is refused. A folder that
    // does not exist resolves to an empty string and is refused too.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty() || QFileInfo(file.absolutePath()).canonicalFilePath() != canonicalFolder)
        return false;
    return QFile::remove(file.absoluteFilePath());
}

} // namespace tessarine::platform

#include "moc_OwnedFiles.cpp"
