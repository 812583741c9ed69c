/*
 * Shows the share zone as a widget and keeps it in step with the manager. A drop goes from the
 * drop area to handleShareZoneDrop; when the manager then signals a change, rebuild throws away
 * the body and makes it anew from the current files. The share button hands file URLs to the share
 * anchor, and a right click opens a popover driven by one flag. The manager holds the files, so
 * the view caches no list of them and has no partial update to keep right.
 */
#include "widgets/files/ShareZoneWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/SymbolView.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/ShareZoneFileIconView.h"
#include "widgets/files/ShareZonePopoverContent.h"
#include "widgets/files/SymbolPushButton.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

ShareZoneWidgetView::ShareZoneWidgetView(ShareZoneViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("shareZoneWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* intro = settings::makeSecondaryText(
        QStringLiteral("Drop files here, then share them by e-mail, copy them or open them in another application."),
        this);
    intro->setObjectName(QStringLiteral("introText"));
    layout->addWidget(intro);
    m_dropArea = new FileDropArea(this);
    // The empty prompt is drawn from isTargeted(), so a drag entering or leaving needs a rebuild
    // too.
    m_dropArea->onTargetedChanged = [this] { rebuild(); };
    m_dropArea->onDrop = [this](const QMimeData* data) {
        // Returning false refuses a drop that names no local file, before anything is purged or
        // queued.
        if (!shareZoneHasDropItems(data))
            return false;
        handleShareZoneDrop(m_services.manager, data);
        return true;
    };
    layout->addWidget(m_dropArea);
    m_shareButton = new SymbolPushButton(QStringLiteral("square.and.arrow.up"), QString(), this);
    m_shareButton->setObjectName(QStringLiteral("shareFilesButton"));
    m_shareButton->setDefault(true);
    m_shareAnchor = new SharePickerAnchor(m_services.manager, m_services.settings, m_services.targets, m_shareButton);
    connect(m_shareButton, &QPushButton::clicked, this, &ShareZoneWidgetView::share);
    layout->addWidget(m_shareButton);
    layout->addStretch(1);
    m_popoverAnchor = new strip::PopoverAnchor(this, shareZonePopoverOptions());
    m_popoverAnchor->setObjectName(QStringLiteral("shareZoneWidgetPopoverAnchor"));
    // The overlay is in no layout, so resizeEvent has to size it.
    m_overlay = new strip::MenuBarRightClickOverlay(this);
    m_overlay->setOnRightClick([this] { rightClick(); });
    connect(&m_services.manager, &ShareZoneManager::filesChanged, this, &ShareZoneWidgetView::rebuild);
    connect(&m_services.manager, &ShareZoneManager::hiddenFromShareIDsChanged, this, &ShareZoneWidgetView::rebuild);
    // This comes last because rebuild uses both m_dropArea and m_shareButton.
    rebuild();
}

ShareZoneWidgetView::~ShareZoneWidgetView()
{
    // The popover goes while m_popoverAnchor still exists; the anchor is a child, destroyed later
    // by the QWidget destructor. Deleting null does nothing, so a popover that is not there needs
    // no check.
    delete m_popoverAnchor->popover();
}

QList<ShareZoneFileIconView*> ShareZoneWidgetView::tiles() const
{
    // The search is recursive: the tiles sit in a row inside m_body, not directly under the drop
    // area.
    return m_dropArea->findChildren<ShareZoneFileIconView*>();
}

void ShareZoneWidgetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay must span the whole view and lie above its siblings to receive right clicks
    // anywhere in it.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void ShareZoneWidgetView::share()
{
    // Visible files are shared first; only when every file is hidden does the whole list go. With
    // 3 files and 1 hidden, 2 are shared; with all 3 hidden, 3 are. The count in rebuild follows
    // the same rule, and the two must change together.
    QList<ShareZoneFile> files = m_services.manager.visibleFiles();
    if (files.isEmpty())
        files = m_services.manager.files();
    const QList<QUrl> urls = shareZoneShareURLs(m_services.manager, files);
    // The URLs are already gathered, so a change this call makes in the manager cannot alter what
    // is shared.
    m_services.manager.beginShareRequest();
    m_sharePickerURLs = urls;
    m_shareAnchor->update(true, m_sharePickerURLs, {});
}

void ShareZoneWidgetView::rightClick()
{
    m_showRightClickPopover = true;
    updatePopover();
}

void ShareZoneWidgetView::updatePopover()
{
    // The callbacks are stored by other objects and may run after the view is gone, hence the
    // QPointer.
    QPointer<ShareZoneWidgetView> self(this);
    m_popoverAnchor->updatePopover(
        m_showRightClickPopover,
        [self] {
            if (self)
                self->m_showRightClickPopover = false;
        },
        [this, self]() -> QWidget* {
            return new ShareZonePopoverContent(m_services, {}, [self] {
                if (!self)
                    return;
                // Closing from the content takes the same path as opening: the flag changes first,
                // then updatePopover applies it.
                self->m_showRightClickPopover = false;
                self->updatePopover();
            });
        });
}

void ShareZoneWidgetView::rebuild()
{
    // On the first call, from the constructor, m_body is still null.
    retireWidget(m_body);
    auto* areaLayout = static_cast<QVBoxLayout*>(m_dropArea->layout());
    const QList<ShareZoneFile>& files = m_services.manager.files();
    const QList<ShareZoneFile> visible = m_services.manager.visibleFiles();
    if (files.isEmpty()) {
        m_body = makeEmptyDropPrompt(QStringLiteral("arrow.up.to.line.circle.fill"),
                                     QStringLiteral("Drop files to share"), m_dropArea->isTargeted(), m_dropArea);
    } else {
        m_body = new QWidget(m_dropArea);
        auto* column = new QVBoxLayout(m_body);
        column->setSpacing(8);
        if (visible.isEmpty()) {
            auto* hint = settings::makeCaption(
                QStringLiteral(
                    "Items stay out of the strip after sharing. Use Share below or drop a new file to clear hidden ones."),
                m_body);
            hint->setObjectName(QStringLiteral("allHiddenHint"));
            hint->setAlignment(Qt::AlignHCenter);
            hint->setContentsMargins(8, 0, 8, 0);
            column->addWidget(hint);
        }
        // The remove callback runs long after this function returns, so it captures the manager
        // pointer and a copy of the file, not the locals.
        ShareZoneManager* manager = &m_services.manager;
        // Hidden files get a tile as well, told by the flag that they are hidden. The outer lambda
        // captures by reference and so has to run before rebuild returns.
        column->addWidget(makeTileRow(
            [&](QWidget* row, QHBoxLayout* layout) {
                for (const ShareZoneFile& file : files)
                    layout->addWidget(new ShareZoneFileIconView(
                        m_services, file, [manager, file] { manager->removeFile(file); },
                        manager->hiddenFromShareIDs().contains(file.id), row));
            },
            m_body));
    }
    areaLayout->addWidget(m_body, 0, Qt::AlignVCenter);
    // With 5 files and 2 hidden the button says "Share 3 files"; with all 5 hidden, "Share 5
    // files"; with one, "Share 1 file".
    const qsizetype count = visible.isEmpty() ? files.size() : visible.size();
    m_shareButton->setText(
        QStringLiteral("Share %1 file%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")));
    m_shareButton->setVisible(!files.isEmpty());
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneWidgetView.cpp"
