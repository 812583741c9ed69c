/*
 * Gives strip items their drag and drop handling and their outline, leaving only takeDrop() to the
 * subclass. Entering, leaving and dropping all go through setTargeted(), which publishes the flag
 * to the strip and repaints. In the preview the scale is fixed at 1 and drags are ignored.
 */
#include "widgets/files/FileDropStripItem.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "widgets/files/FilesViewKit.h"

#include <QDragEnterEvent>
#include <QPainter>

#include <algorithm>

namespace tessarine::widgets::files {

FileDropStripItem::FileDropStripItem(strip::DropTargetKind kind, settings::WidgetSettingsStore& store,
                                     bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_preview(configureMenuBarPreview), m_kind(kind), m_store(store)
{
    setAcceptDrops(!m_preview);
}

double FileDropStripItem::itemScale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

bool FileDropStripItem::usesPerWidgetBackground() const
{
    return m_store.tessarineShowBackground() && m_store.tessarineBackgroundPerWidget();
}

void FileDropStripItem::setTargeted(bool targeted)
{
    // Keeps repeated calls from publishing the same state twice.
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    strip::publishDropTarget(this, m_kind, targeted);
    update();
}

void FileDropStripItem::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_preview || !offersFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void FileDropStripItem::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void FileDropStripItem::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the flag is cleared whether or not the drop is taken, and
    // before the subclass acts on it.
    setTargeted(false);
    if (!m_preview && takeDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileDropStripItem::paintEvent(QPaintEvent*)
{
    if (usesPerWidgetBackground())
        return;
    QPainter painter(this);
    const double s = itemScale();
    // Sizes follow the scale, but the middle one is held at 1 or more: at a scale of 0.5, 6 and 3
    // become 3 and 1.5, while 1.5 gives 0.75 and is raised to 1.
    paintDropOutline(painter, QRectF(rect()), 6 * s, std::max(1.5 * s, 1.0), 3 * s,
                     m_targeted ? palette().color(QPalette::Highlight) : QColor::fromRgbF(1, 1, 1, 0.3),
                     m_targeted ? QColor::fromRgbF(1, 1, 1, 0.1) : QColor(Qt::transparent));
}

} // namespace tessarine::widgets::files
