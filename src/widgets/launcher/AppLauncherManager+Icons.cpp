#include "widgets/launcher/AppLauncherManager.h"

#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPixmap>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>

Q_DECLARE_LOGGING_CATEGORY(lcAppLauncher)

namespace tessarine::widgets::launcher {

namespace {

QString iconExtension(const QString& path)
{
    static const QSet<QString> kKept{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("icns")};
    const QString suffix = QFileInfo(path).suffix().toLower();
    return kKept.contains(suffix) ? suffix : QStringLiteral("png");
}

// Copies `source` byte for byte into a new temporary file inside `folder`; the file's path, or none.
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

bool AppLauncherManager::removeIconFile(const QString& path) const
{
    const QFileInfo file(path);
    // Only a picture this program put there: a regular file (a link is never followed or removed)
    // directly inside the icon folder.
    if (file.isSymLink() || !file.isFile())
        return false;
    const QString folder = QFileInfo(m_iconFolder).canonicalFilePath();
    if (folder.isEmpty() || QFileInfo(file.absolutePath()).canonicalFilePath() != folder)
        return false;
    return QFile::remove(file.absoluteFilePath());
}

void AppLauncherManager::setCustomIcon(const FavouriteApp& app, const QString& imagePath,
                                       const std::optional<QString>& groupId)
{
    if (m_iconFolder.isEmpty())
        return;
    QDir().mkpath(m_iconFolder);
    const QString destination = m_iconFolder + QLatin1Char('/') + app.idString() + QLatin1Char('.') + iconExtension(imagePath);
    const std::optional<QString> incoming = copyIntoFolder(imagePath, m_iconFolder);
    if (!incoming) {
        qCWarning(lcAppLauncher) << "Could not copy the icon" << imagePath << "- the favourite keeps its picture";
        return;
    }
    // rename() replaces the destination in one step: there is never a moment without a picture.
    if (std::rename(QFile::encodeName(*incoming).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(*incoming);
        qCWarning(lcAppLauncher) << "Could not put the icon in place at" << destination;
        return;
    }
    if (app.customIconPath && QFileInfo(*app.customIconPath).absoluteFilePath() != QFileInfo(destination).absoluteFilePath())
        removeIconFile(*app.customIconPath);
    FavouriteApp updated = app;
    updated.customIconPath = destination;
    replaceApp(app, updated, groupId);
}

void AppLauncherManager::removeCustomIcon(const FavouriteApp& app, const std::optional<QString>& groupId)
{
    if (app.customIconPath)
        removeIconFile(*app.customIconPath);
    FavouriteApp updated = app;
    updated.customIconPath.reset();
    replaceApp(app, updated, groupId);
}

QIcon AppLauncherManager::icon(const FavouriteApp& app) const
{
    if (app.customIconPath && QFileInfo(*app.customIconPath).isFile()) {
        QImageReader reader(*app.customIconPath);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        if (!image.isNull())
            return QIcon(QPixmap::fromImage(image));
    }
    return m_workspace.iconForFile(app.path);
}

} // namespace tessarine::widgets::launcher
