/*
 * Turns clicks, drops and manager signals into a few flags, then brings the widgets in line with
 * them. Popover flags take effect in updateAnchors; the picker flag, the URL list and the optional
 * file id take effect in updateSharePickers. One URL list serves the zone button and the file
 * icons alike, and the id says where the picker opens: unset means the button. Changes to the
 * files, the hidden set or the watched preferences lead to rebuild, which syncs the icons and ends
 * in updateSharePickers.
 */
#include "widgets/files/ShareZoneMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/SymbolView.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/PlainButton.h"
#include "widgets/files/ShareZoneBarFileIcon.h"
#include "widgets/files/ShareZonePopoverContent.h"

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

// The order matters: rebuild uses the row, button, symbol and button anchor, and resizeEvent uses
// the overlay unchecked, so these are made before the first rebuild.
ShareZoneMenuBarView::ShareZoneMenuBarView(ShareZoneViewServices services, bool configureMenuBarPreview,
                                           QWidget* parent)
    : FileDropStripItem(strip::DropTargetKind::sharezone, services.store, configureMenuBarPreview, parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("shareZoneMenuBarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    auto* button = new PlainButton(this);
    button->setObjectName(QStringLiteral("shareButton"));
    button->setAccessibleName(QStringLiteral("Share Zone"));
    button->setCursor(Qt::PointingHandCursor);
    m_buttonAnchor = new SharePickerAnchor(m_services.manager, m_services.settings, m_services.targets, button);
    m_symbol = new strip::SymbolView(QStringLiteral("arrow.up.to.line.circle.fill"), 20, button);
    connect(button, &QAbstractButton::clicked, this, &ShareZoneMenuBarView::leftClick);
    m_button = button;
    m_row->addWidget(button);
    m_hintAnchor = new strip::PopoverAnchor(this, shareZonePopoverOptions());
    m_hintAnchor->setObjectName(QStringLiteral("shareZoneHintAnchor"));
    m_listAnchor = new strip::PopoverAnchor(this, shareZonePopoverOptions());
    m_listAnchor->setObjectName(QStringLiteral("shareZoneListAnchor"));
    handOnOtherButtonPresses(m_hintAnchor, m_listAnchor);
    m_overlay = new strip::MenuBarRightClickOverlay(this);
    m_overlay->setOnRightClick([this] { rightClick(); });

    connect(&m_services.manager, &ShareZoneManager::filesChanged, this, &ShareZoneMenuBarView::rebuild);
    connect(&m_services.manager, &ShareZoneManager::hiddenFromShareIDsChanged, this, &ShareZoneMenuBarView::rebuild);
    connect(&m_services.manager, &ShareZoneManager::addingChanged, this, &ShareZoneMenuBarView::showCopying);
    // A copy may already be running when this view is made, so the symbol is set now and not just
    // at the next addingChanged.
    showCopying();
    rebuildOnStripLookChange(m_services.store, this, [this] { rebuild(); });
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == ShareZoneSettingsStore::collapseKey || key == ShareZoneSettingsStore::maxItemsKey)
            rebuild();
    });
    rebuild();
}

ShareZoneMenuBarView::~ShareZoneMenuBarView()
{
    // The view deletes both popovers itself, while its members still exist. Deleting a null
    // pointer does nothing.
    delete m_hintAnchor->popover();
    delete m_listAnchor->popover();
}

QList<ShareZoneFile> ShareZoneMenuBarView::stripFiles() const
{
    // A negative stored maximum shows no file icons.
    const qint64 limit = std::max<qint64>(0, m_services.settings.maxItems());
    // The limit is clamped twice: a stored maximum of -3 gives 0 icons, 5 gives up to 5, and 50
    // gives up to 20 (maxFiles). Clamping as qint64 first keeps the narrowing to qsizetype in
    // range.
    return m_services.manager.visibleFiles().mid(0, qsizetype(std::min<qint64>(limit, ShareZoneManager::maxFiles)));
}

void ShareZoneMenuBarView::rebuild()
{
    const double s = itemScale();
    const int frame = sizeZoneButton(m_row, m_button, m_symbol, s);
    // The collapse flag is read as stored, without the settings' legacy fallbacks.
    const QList<ShareZoneFile> files =
        m_services.defaults.boolValue(ShareZoneSettingsStore::collapseKey) ? QList<ShareZoneFile>() : stripFiles();
    // A file added or taken adds or drops its own icon; the others keep their pictures and an open
    // share picker.
    QStringList keys;
    for (const ShareZoneFile& file : files)
        keys.append(file.id.toString());
    // Icons start right after the button in the row. The callbacks get an index into files, which
    // is captured by reference and therefore only good during this call.
    m_fileIcons.sync(
        m_row, m_row->indexOf(m_button) + 1, keys,
        [this, &files, s](int index) {
            auto* icon = new ShareZoneBarFileIcon(m_services, files.at(index), m_preview, s, this);
            connect(icon, &QAbstractButton::clicked, this, [this, icon] { shareFile(icon->file()); });
            return icon;
        },
        [&files, s](ShareZoneBarFileIcon* icon, int index) {
            // The key is just the id, so the whole entry and the scale are compared too: an entry
            // with the same id but another path, or a changed strip scale, does not pass for the
            // old icon.
            return icon->file() == files.at(index) && icon->scale() == s;
        });
    setFixedHeight(frame);
    updateGeometry();
    update();
    // Icons made just now have anchors that know nothing of an open share; this passes them the
    // current flag, URLs and file id.
    updateSharePickers();
}

void ShareZoneMenuBarView::showCopying()
{
    // A large copy takes a while: the zone's own symbol says that one runs, and its tip what.
    const QString copying = shareZoneCopyingText(m_services.manager);
    m_symbol->setSymbol(copying.isEmpty() ? QStringLiteral("arrow.up.to.line.circle.fill")
                                          : QStringLiteral("hourglass"));
    m_button->setToolTip(platform::plainToolTip(copying));
}

void ShareZoneMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    updateAnchors();
}

void ShareZoneMenuBarView::leftClick()
{
    // The stored list decides, not the visible icons: with files stored but the strip collapsed, a
    // click still shares.
    if (m_services.manager.files().isEmpty()) {
        if (m_showPopover) {
            m_showPopover = false;
        } else {
            // Opening the hint drops the list's flag, so the two popovers are not asked for
            // together.
            m_showRightClickPopover = false;
            m_showPopover = true;
        }
        updateAnchors();
        return;
    }
    m_showPopover = false;
    m_showRightClickPopover = false;
    updateAnchors();
    // Comes before the URLs are gathered: it moves the share counter on and shows hidden files
    // again, which can run rebuild through the manager's signal.
    m_services.manager.beginShareRequest();
    // Passes on the manager's full list, not stripFiles(): with 12 files stored and a maximum of
    // 5, the strip shows 5 icons but all 12 entries go into the share.
    m_shareItems = shareZoneShareURLs(m_services.manager, m_services.manager.files());
    m_anchorFileId.reset();
    m_showSharePicker = true;
    updateSharePickers();
}

void ShareZoneMenuBarView::shareFile(const ShareZoneFile& file)
{
    m_showPopover = false;
    m_showRightClickPopover = false;
    updateAnchors();
    m_services.manager.beginShareRequest();
    m_shareItems = {m_services.manager.shareURL(file)};
    // The id moves the picker from the zone button to this file's own icon.
    m_anchorFileId = file.id;
    m_showSharePicker = true;
    updateSharePickers();
}

void ShareZoneMenuBarView::requestShareFromPopover(const QList<QUrl>& urls)
{
    // No beginShareRequest here: ShareZonePopoverContent::requestShare has called it before
    // invoking this handler, and a second call would move the counter on again.
    m_shareItems = urls;
    m_anchorFileId.reset();
    m_showSharePicker = true;
    updateSharePickers();
}

void ShareZoneMenuBarView::rightClick()
{
    // Sets the flag and does not toggle it, unlike the hint in leftClick.
    m_showRightClickPopover = true;
    m_showPopover = false;
    updateAnchors();
}

void ShareZoneMenuBarView::updateSharePickers()
{
    QPointer<ShareZoneMenuBarView> self(this);
    // The button's picker needs the file id unset, an icon's needs it equal to its own. If the id
    // belongs to a file with no icon, because the strip is collapsed or the limit cuts it off, no
    // anchor is asked to show. The callbacks can outlive this view, hence the QPointer.
    m_buttonAnchor->update(m_showSharePicker && !m_anchorFileId, m_shareItems, [self] {
        if (self)
            self->m_showSharePicker = false;
    });
    for (ShareZoneBarFileIcon* icon : m_fileIcons.widgets()) {
        const QUuid id = icon->file().id;
        icon->anchor()->update(m_showSharePicker && m_anchorFileId == id, m_shareItems, [self, id] {
            if (!self)
                return;
            self->m_showSharePicker = false;
            if (self->m_anchorFileId == id)
                self->m_anchorFileId.reset();
        });
    }
}

void ShareZoneMenuBarView::updateAnchors()
{
    QPointer<ShareZoneMenuBarView> self(this);
    // Both popovers get the same kind of content, built on demand. Its share handler leads back to
    // requestShareFromPopover, so the picker opens at the strip and not inside the popover.
    syncPopoverPair(
        this, m_hintAnchor, m_showPopover, m_listAnchor, m_showRightClickPopover,
        [this, self](std::function<void()> dismiss) -> QWidget* {
            return new ShareZonePopoverContent(
                m_services,
                [self](const QList<QUrl>& urls) {
                    if (self)
                        self->requestShareFromPopover(urls);
                },
                std::move(dismiss));
        },
        [self] {
            if (self)
                self->updateAnchors();
        });
}

bool ShareZoneMenuBarView::takeDrop(const QMimeData* data)
{
    // False leaves the drop untaken. True says only that the data held something for the zone; the
    // icons follow later, through filesChanged.
    if (!shareZoneHasDropItems(data))
        return false;
    handleShareZoneDrop(m_services.manager, data);
    return true;
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneMenuBarView.cpp"
