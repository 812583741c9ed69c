/*
 * Draws one shelf file as a small button: a click opens the file, and a press that moves far
 * enough drags it out. The pictures come from a DroppedFileImages child, whose changed() triggers
 * a repaint; until one can be drawn, the doc symbol takes its place. The press and move handlers
 * share m_pressPosition to tell a drag from a click.
 */
#include "widgets/files/DropzoneBarFileIcon.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/files/DroppedFileImages.h"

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

DropzoneBarFileIcon::DropzoneBarFileIcon(DropzoneViewServices services, DroppedFile file, bool preview, QWidget* parent)
    : QAbstractButton(parent), m_services(services), m_file(std::move(file)), m_preview(preview)
{
    setObjectName(QStringLiteral("barFileIcon:") + QFileInfo(m_file.path).fileName());
    setFixedSize(20, 20);
    setToolTip(platform::plainToolTip(QFileInfo(m_file.path).fileName()));
    // Inside the configure window's preview nothing is loaded.
    m_images = new DroppedFileImages(m_services.manager, m_file, !preview, this);
    connect(m_images, &DroppedFileImages::changed, this, qOverload<>(&QWidget::update));
    DropzoneManager* manager = &m_services.manager;
    const DroppedFile opened = m_file;
    connect(this, &QAbstractButton::clicked, this, [manager, opened] { openDroppedFile(*manager, opened); });
}

bool DropzoneBarFileIcon::showsFilePicture() const
{
    // An image whose preview is still loading counts only if it has an icon, in line with what
    // paintEvent hands over to be drawn.
    return (m_images->isImage && m_images->preview) || !m_images->workspaceIcon.isNull();
}

void DropzoneBarFileIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipPath(clip);
    if (paintFilePicture(painter, rect(), m_images->isImage ? m_images->preview : std::nullopt,
                         m_images->workspaceIcon))
        return;
    // The rounded clip is meant for pictures; the symbol is drawn whole.
    painter.setClipping(false);
    // At a scale of 1 the side is 17. The centre of the 20 by 20 rect is (9, 9), so the symbol
    // starts at (1, 1).
    const int side = int(std::lround(17 * strip::currentMenuBarScale(m_services.defaults)));
    const QPixmap doc =
        platform::paintedSymbol(this, QStringLiteral("doc"), side, palette().color(QPalette::WindowText), 1.0);
    painter.drawPixmap(QRect(rect().center() - QPoint(side / 2, side / 2), QSize(side, side)), doc);
}

void DropzoneBarFileIcon::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void DropzoneBarFileIcon::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: with a start distance of 10, moving 6 across and 4
    // down is enough.
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        // A button that is no longer down sends no click on release, so dragging a file out does
        // not also open it.
        setDown(false);
        // The preview's icons carry nothing.
        dragFileOut(this, m_preview ? QUrl() : m_services.manager.resolvedURL(m_file), grab());
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

} // namespace tessarine::widgets::files

#include "moc_DropzoneBarFileIcon.cpp"
