/*
 * These helpers for the share zone's views keep no state of their own; what they read or change
 * lives in the ShareZoneManager passed in. A drop is tested with shareZoneHasDropItems, then
 * handleShareZoneDrop copies its URLs and text out of the mime data, and on a later turn
 * fileURLFromDroppedItem turns the copied items into local file URLs for the manager to add. The
 * rest give share URLs, open or reveal a stored file, and word the copying notice.
 */
#include "widgets/files/ShareZoneViews.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/NativePath.h"
#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/SymbolView.h"
#include "widgets/files/DropzoneViews.h"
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
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace tessarine::widgets::files {

strip::PopoverAnchor::Options shareZonePopoverOptions()
{
    return {QSize(240, 300), false, false, std::nullopt};
}

QList<QUrl> shareZoneShareURLs(const ShareZoneManager& manager, const QList<ShareZoneFile>& files)
{
    // One URL per file, in the order given, so the result lines up with the list passed in.
    QList<QUrl> urls;
    for (const ShareZoneFile& file : files)
        urls << manager.shareURL(file);
    return urls;
}

bool shareZoneHasDropItems(const QMimeData* data)
{
    return !fileURLsFromMimeData(data).isEmpty();
}

std::optional<QUrl> fileURLFromDroppedItem(const QVariant& item)
{
    if (item.typeId() == QMetaType::QUrl) {
        const QUrl url = item.toUrl();
        if (!url.isLocalFile())
            return std::nullopt;
        // A name that is no valid text keeps its bytes only in the URL.
        if (!platform::hasTextPath(url))
            return url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
        return QUrl::fromLocalFile(standardizedPath(url.toLocalFile()));
    }
    if (item.typeId() == QMetaType::QByteArray) {
        QByteArray text = item.toByteArray();
        // A file path cannot contain a NUL, so these are dropped before the text is read as one.
        text.replace('\0', QByteArray());
        // The URL found goes back through the QUrl branch above, which keeps a name that is no
        // valid text in its URL form. The recursion ends there, one level deep.
        if (const std::optional<QUrl> url = fileURLFromDroppedText(text))
            return fileURLFromDroppedItem(QVariant(*url));
        return std::nullopt;
    }
    if (item.typeId() == QMetaType::QString) {
        QString text = item.toString();
        text.remove(QChar(u'\0'));
        if (const std::optional<QUrl> url = fileURLFromDroppedText(text))
            return QUrl::fromLocalFile(standardizedPath(url->toLocalFile()));
    }
    return std::nullopt;
}

void handleShareZoneDrop(ShareZoneManager& manager, const QMimeData* data)
{
    // This runs before the null check, so a drop without data still purges the hidden files.
    manager.purgeHiddenFiles(true);
    if (!data)
        return;
    // The mime data belongs to the drag and may be gone by the next turn. Its values are copied
    // here, and the lambdas below capture this list, not the pointer.
    QVariantList items;
    for (const QUrl& url : data->urls())
        items << QVariant(url);
    // The text's bytes, which keep a path whose name is no valid text.
    if (const QByteArray plain = data->data(QStringLiteral("text/plain")); !plain.isEmpty())
        items << QVariant(plain);
    else if (data->hasText())
        items << QVariant(data->text());
    // A drop of thousands of files is made into paths and looked at on a worker.
    QPointer<ShareZoneManager> target(&manager);
    // With the manager as context, the call is dropped if the manager is destroyed first.
    QTimer::singleShot(0, &manager, [target, items] {
        if (!target)
            return;
        // The inner lambda holds only the copied items, so the work done off this thread touches
        // neither the manager nor a widget.
        target->addFilesInBackground([items] {
            QList<QUrl> urls;
            for (const QVariant& item : items) {
                if (const std::optional<QUrl> url = fileURLFromDroppedItem(item))
                    urls << *url;
            }
            return urls;
        });
    });
}

void openShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file)
{
    const QUrl url = manager.shareURL(file);
    withAccess(manager.grants(), !manager.isInsideInbox(file), url.toLocalFile(),
               [&] { FileOpening::shared().openURL(url); });
}

void revealShareZoneFile(ShareZoneManager& manager, const ShareZoneFile& file)
{
    const QUrl url = manager.shareURL(file);
    withAccess(manager.grants(), !manager.isInsideInbox(file), url.toLocalFile(),
               [&] { FileOpening::shared().revealInFileManager(url.toLocalFile()); });
}

QString shareZoneCopyingText(const ShareZoneManager& manager)
{
    const QStringList names = manager.copyingNames();
    if (names.isEmpty())
        return {};
    // A single arg() call does not scan the text it inserts, so a file name that itself contains
    // %1 is shown as it is.
    if (names.size() == 1)
        return QStringLiteral("Copying \u201c%1\u201d\u2026").arg(names.first());
    return QStringLiteral("Copying %1 items\u2026").arg(names.size());
}

} // namespace tessarine::widgets::files
