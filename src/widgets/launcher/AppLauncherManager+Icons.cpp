#include "widgets/launcher/AppLauncherManager.h"

#include "platform/paths/OwnedFiles.h"
#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPixmap>

Q_DECLARE_LOGGING_CATEGORY(lcAppLauncher)

namespace tessarine::widgets::launcher {

bool AppLauncherManager::removeIconFile(const QString& path) const
{
    return platform::removeFileInsideFolder(path, m_iconFolder);
}

void AppLauncherManager::setCustomIcon(const FavouriteApp& app, const QString& imagePath,
                                       const std::optional<QString>& groupId)
{
    if (m_iconFolder.isEmpty())
        return;
    QDir().mkpath(m_iconFolder);
    const QString destination = m_iconFolder + QLatin1Char('/') + app.idString() + QLatin1Char('.') + platform::customPictureExtension(imagePath);
    if (!platform::replaceFileWithCopy(imagePath, destination, m_iconFolder)) {
        qCWarning(lcAppLauncher) << "Could not copy the icon" << imagePath << "- the favourite keeps its picture";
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
