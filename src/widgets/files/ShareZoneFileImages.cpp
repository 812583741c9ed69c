/*
 * Finds the pictures for one stored file and paints them. The constructor records whether the file
 * is an image and whether it exists; if asked to load, it then fetches an image's preview on a
 * worker and the icon after it, while other files go straight to the icon. changed() announces the
 * results, and paint() passes on whatever has arrived by then.
 */
#include "widgets/files/ShareZoneFileImages.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/PictureCache.h"
#include "widgets/files/DropzoneViews.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

ShareZoneFileImages::ShareZoneFileImages(ShareZoneManager& manager, ShareZoneFile file, bool load, QObject* parent)
    : QObject(parent)
{
    const QString path = manager.shareURL(file).toLocalFile();
    const bool inInbox = manager.isInsideInbox(file);
    isImage = strip::isImageFile(path);
    fileExists = manager.fileStillExists(file);
    if (!load)
        return;
    // The file's icon is decoded on a worker: it shows once there.
    connect(&strip::PictureCache::shared(), &strip::PictureCache::picturesChanged, this, &ShareZoneFileImages::changed);
    // The lambda may run after the constructor returns, so the manager must still be alive then.
    ShareZoneManager* owner = &manager;
    auto takeIcon = [this, owner, path, inInbox] {
        withAccess(owner->grants(), !inInbox, path, [&] {
            if (QFileInfo::exists(path))
                workspaceIcon = workspaceIconForPath(path);
        });
        emit changed();
    };
    if (!isImage) {
        // changed() is emitted here before the caller can connect, so the first paint simply finds
        // the icon set.
        takeIcon();
        return;
    }
    // A screen scale of 2 gives 96 * 2 = 192 pixels.
    const int pixels = int(std::lround(96 * strip::thumbnailScreenScale()));
    loadImageInBackground(
        this, [path, pixels] { return loadPreview(path, pixels); },
        [this, takeIcon](std::optional<QImage> image) {
            previewImage = std::move(image);
            // Runs even without a preview, and its changed() announces both pictures at once.
            takeIcon();
        });
}

bool ShareZoneFileImages::paint(QPainter& painter, const QRect& target) const
{
    return paintFilePicture(painter, target, isImage ? previewImage : std::nullopt,
                            fileExists ? workspaceIcon : QIcon());
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneFileImages.cpp"
