/*
 * Draws the drop zone's item in the strip: a symbol button, icons for the newest files after it,
 * and two popover anchors. The manager's list, the strip's look and the collapse setting each lead
 * by signal to rebuild(), which fits the icons to the current list. Clicks only set two flags, and
 * updateAnchors() then brings both popovers in line with them. A drop is handed to the manager and
 * shows up here once its change signal comes back.
 */
#include "widgets/files/DropzoneMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/files/DropzoneBarFileIcon.h"
#include "widgets/files/DropzonePopoverContent.h"
#include "widgets/files/PlainButton.h"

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

DropzoneMenuBarView::DropzoneMenuBarView(DropzoneViewServices services, bool configureMenuBarPreview, QWidget* parent)
    : FileDropStripItem(strip::DropTargetKind::dropzone, services.store, configureMenuBarPreview, parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("dropzoneMenuBarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    auto* button = new PlainButton(this);
    button->setObjectName(QStringLiteral("dropzoneButton"));
    button->setAccessibleName(QStringLiteral("Drop Zone"));
    button->setCursor(Qt::PointingHandCursor);
    m_symbol = new strip::SymbolView(QStringLiteral("arrow.down.to.line.circle.fill"), 20, button);
    connect(button, &QAbstractButton::clicked, this, &DropzoneMenuBarView::leftClick);
    m_button = button;
    m_row->addWidget(button);
    // resizeEvent() and updateAnchors() use the anchors and the overlay without a null check, so
    // all three must exist before a resize can reach this widget.
    const strip::PopoverAnchor::Options options{QSize(240, 300), false, false, std::nullopt};
    m_leftAnchor = new strip::PopoverAnchor(this, options);
    m_leftAnchor->setObjectName(QStringLiteral("dropzoneLeftAnchor"));
    m_rightAnchor = new strip::PopoverAnchor(this, options);
    m_rightAnchor->setObjectName(QStringLiteral("dropzoneRightAnchor"));
    handOnOtherButtonPresses(m_leftAnchor, m_rightAnchor);
    m_overlay = new strip::MenuBarRightClickOverlay(this);
    m_overlay->setOnRightClick([this] { rightClick(); });

    connect(&m_services.manager, &DropzoneManager::filesChanged, this, &DropzoneMenuBarView::rebuild);
    rebuildOnStripLookChange(m_services.store, this, [this] { rebuild(); });
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == DropzoneSettingsStore::collapseKey)
            rebuild();
    });
    rebuild();
}

DropzoneMenuBarView::~DropzoneMenuBarView()
{
    // Runs while the anchors and m_services are still alive; deleting a null pointer does nothing,
    // so no check is needed.
    delete m_leftAnchor->popover();
    delete m_rightAnchor->popover();
}

void DropzoneMenuBarView::rebuild()
{
    const double s = itemScale();
    const int frame = sizeZoneButton(m_row, m_button, m_symbol, s);
    QList<DroppedFile> files;
    if (!m_services.settings.collapse()) {
        // A negative stored maximum shows no file icons.
        const qint64 limit = std::max<qint64>(0, m_services.settings.maxItems());
        // QList::mid() takes a length of -1 as "to the end", so a stored -1 has to become 0 first
        // or it would show every file. With a maximum of 5 and 3 files the length is 3.
        files =
            m_services.manager.files().mid(0, qsizetype(std::min<qint64>(limit, m_services.manager.files().size())));
    }
    // A file dropped or taken adds or drops its own icon; the others keep their pictures.
    QStringList keys;
    for (const DroppedFile& file : std::as_const(files))
        keys.append(file.id.toString());
    // Icons are keyed by id, but the last function compares the whole record, so an entry whose
    // path or bookmark changed under the same id does not count as a match.
    m_fileIcons.sync(
        m_row, m_row->indexOf(m_button) + 1, keys,
        [this, &files](int index) { return new DropzoneBarFileIcon(m_services, files.at(index), m_preview, this); },
        [&files](DropzoneBarFileIcon* icon, int index) { return icon->file() == files.at(index); });
    setFixedHeight(frame);
    setMinimumHeight(std::max(frame, int(std::lround(24 * s))));
    updateGeometry();
    update();
}

void DropzoneMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay has to cover the whole item to catch right clicks anywhere, and raise() puts it
    // above icons created since, because new children stack on top.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    updateAnchors();
}

void DropzoneMenuBarView::leftClick()
{
    // The click handlers never leave both flags set: from closed, a left click opens the left
    // popover, a right click swaps it for the right one, and two more left clicks swap back and
    // then close.
    if (!m_showPopover) {
        m_showRightClickPopover = false;
        m_showPopover = true;
    } else {
        m_showPopover = false;
    }
    updateAnchors();
}

void DropzoneMenuBarView::rightClick()
{
    // Not a toggle: a second right click leaves the flag set.
    m_showRightClickPopover = true;
    m_showPopover = false;
    updateAnchors();
}

void DropzoneMenuBarView::updateAnchors()
{
    // Both anchors share one content factory. The last callback holds a QPointer because it may
    // run after this view is gone.
    syncPopoverPair(
        this, m_leftAnchor, m_showPopover, m_rightAnchor, m_showRightClickPopover,
        [this](std::function<void()> dismiss) -> QWidget* {
            return new DropzonePopoverContent(m_services, std::move(dismiss));
        },
        [self = QPointer<DropzoneMenuBarView>(this)] {
            if (self)
                self->updateAnchors();
        });
}

bool DropzoneMenuBarView::takeDrop(const QMimeData* data)
{
    return acceptFileDrop(m_services.manager, data);
}

} // namespace tessarine::widgets::files

#include "moc_DropzoneMenuBarView.cpp"
