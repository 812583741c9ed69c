/*
 * Holds the actions the drop zone's views share, so that a click or drop does the same in each of
 * them. Opening and revealing first resolve the file's location through the manager, then run
 * under the file's grant. Adding and removing go to the manager, which owns the list.
 */
#include "widgets/files/DropzoneViews.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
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

bool acceptFileDrop(DropzoneManager& manager, const QMimeData* data)
{
    // Each file is looked at (and its bookmark made) on a worker: a drop of hundreds of files would
    // otherwise hold the strip for as long.
    const QList<QUrl> urls = fileURLsFromMimeData(data);
    manager.addFilesInBackground(urls);
    // The answer comes before the worker has looked at the files: it says only that the drop
    // carried file URLs, not that an entry was added.
    return !urls.isEmpty();
}

void openDroppedFile(DropzoneManager& manager, const DroppedFile& file)
{
    const QUrl url = manager.resolvedURL(file);
    // Access is asked for only when the entry has a bookmark, and it ends as soon as openURL()
    // returns.
    withAccess(manager.grants(), file.bookmarkData.has_value(), url.toLocalFile(),
               [&] { FileOpening::shared().openURL(url); });
}

void openOrRemoveDroppedFile(DropzoneManager& manager, const DroppedFile& file)
{
    // A click on an entry whose file is gone takes the entry off the shelf.
    if (manager.exists(file))
        openDroppedFile(manager, file);
    else
        manager.removeFile(file);
}

void revealDroppedFile(DropzoneManager& manager, const DroppedFile& file)
{
    const QUrl url = manager.resolvedURL(file);
    withAccess(manager.grants(), file.bookmarkData.has_value(), url.toLocalFile(),
               [&] { FileOpening::shared().revealInFileManager(url.toLocalFile()); });
}

} // namespace tessarine::widgets::files
