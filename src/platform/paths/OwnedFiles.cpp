#include "platform/paths/OwnedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>
#include <optional>

namespace tessarine::platform {

namespace {

// Copies `source` into a new temporary file inside `folder`; the file's path, or none.
std::optional<QString> copyIntoFolder(const QString& source, const QString& folder)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QTemporaryFile out(folder + QStringLiteral("/.incoming-XXXXXX"));
    if (!out.open())
        return std::nullopt;
    char buffer[64 * 1024];
    while (true) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return std::nullopt;
    }
    if (!out.flush())
        return std::nullopt;
    out.setAutoRemove(false);
    return out.fileName();
}

} // namespace

QString customPictureExtension(const QString& sourcePath)
{
    static const QSet<QString> kKept{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("icns")};
    const QString suffix = QFileInfo(sourcePath).suffix().toLower();
    return kKept.contains(suffix) ? suffix : QStringLiteral("png");
}

bool replaceFileWithCopy(const QString& source, const QString& destination, const QString& folder)
{
    const std::optional<QString> incoming = copyIntoFolder(source, folder);
    if (!incoming)
        return false;
    // rename() replaces the destination in one step.
    if (std::rename(QFile::encodeName(*incoming).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(*incoming);
        return false;
    }
    return true;
}

bool removeFileInsideFolder(const QString& path, const QString& folder)
{
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile())
        return false;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty() || QFileInfo(file.absolutePath()).canonicalFilePath() != canonicalFolder)
        return false;
    return QFile::remove(file.absoluteFilePath());
}

} // namespace tessarine::platform
