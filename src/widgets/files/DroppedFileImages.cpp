/*
 * Collects the pictures for one dropped file and signals when they change. Whether it is an image
 * is decided at once from the resolved path. An image then has its preview loaded in the
 * background and its icon fetched on completion, while another file gets its icon directly. With
 * load off, only isImage is set.
 */
#include "widgets/files/DroppedFileImages.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

DroppedFileImages::DroppedFileImages(DropzoneManager& manager, DroppedFile file, bool load, QObject* parent)
    : QObject(parent)
{
    const QUrl url = manager.resolvedURL(file);
    isImage = strip::isImageFile(url.toLocalFile());
    if (!load)
        return;
    // The file's icon is decoded on a worker: it shows once there.
    connect(&strip::PictureCache::shared(), &strip::PictureCache::picturesChanged, this, &DroppedFileImages::changed);
    auto takeIcon = [this, &manager, file] {
        if (!manager.exists(file))
            return;
        const QUrl resolved = manager.resolvedURL(file);
        withAccess(manager.grants(), file.bookmarkData.has_value(), resolved.toLocalFile(),
                   [&] { workspaceIcon = workspaceIconForPath(resolved.toLocalFile()); });
        emit changed();
    };
    if (isImage) {
        const QString path = url.toLocalFile();
        // At a screen scale of 1.5 this asks for 144 pixels.
        const int pixels = int(std::lround(96 * strip::thumbnailScreenScale()));
        DropzoneManager* owner = &manager;
        // The loader gets copies of the path and size alone and touches neither this object nor
        // the manager.
        loadImageInBackground(
            this, [path, pixels] { return loadPreview(path, pixels); },
            [this, owner, file](std::optional<QImage> image) {
                preview = std::move(image);
                // Fetched whether or not a preview came back, so there is still something to draw
                // when it is empty.
                if (owner->exists(file))
                    workspaceIcon = workspaceIconForPath(owner->resolvedURL(file).toLocalFile());
                emit changed();
            });
    } else {
        // Runs inside the constructor, before an owner can connect to changed(); the owner reads
        // the icon when it first paints.
        takeIcon();
    }
}

} // namespace tessarine::widgets::files

#include "moc_DroppedFileImages.cpp"
