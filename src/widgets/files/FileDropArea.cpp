/*
 * Turns Qt's drag events into a targeted flag and two optional callbacks, so the owner needs no
 * event handling. A drag without files is refused on entry and never sets the flag. The colours of
 * the outline follow the flag.
 */
#include "widgets/files/FileDropArea.h"

#include "widgets/files/FilesViewKit.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarine::widgets::files {

FileDropArea::FileDropArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropArea"));
    setMinimumHeight(140);
    setAcceptDrops(true);
    new QVBoxLayout(this);
}

void FileDropArea::setTargeted(bool targeted)
{
    m_targeted = targeted;
    update();
    // Called on every call, even when the value is the same.
    if (onTargetedChanged)
        onTargetedChanged();
}

void FileDropArea::dragEnterEvent(QDragEnterEvent* event)
{
    if (!offersFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void FileDropArea::dropEvent(QDropEvent* event)
{
    if (onDrop && onDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
    // Qt sends no leave event after a drop, so the flag is cleared here. The owner's onDrop has
    // run by then and still saw the area as targeted.
    setTargeted(false);
}

void FileDropArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor accent = palette().color(QPalette::Highlight);
    paintDropOutline(painter, QRectF(rect()), 8, 1.5, 3,
                     m_targeted ? accent : withAlpha(palette().color(QPalette::WindowText), 0.2),
                     m_targeted ? withAlpha(accent, 0.1) : withAlpha(Qt::gray, 0.15));
}

} // namespace tessarine::widgets::files
