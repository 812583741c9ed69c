/*
 * Paints the latest camera frame into a fixed-size view with rounded corners. setFrame() and
 * setMirrored() store their value and schedule a repaint, and paintEvent() does the scaling and
 * flipping.
 */
#include "widgets/media/MirrorPreviewView.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MirrorPopoverContent.h"

#include <QPainter>
#include <QPainterPath>

namespace tessarine::widgets::media {

MirrorPreviewView::MirrorPreviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mirrorPreview"));
    setFixedSize(MirrorPopoverContent::kPreviewWidth, MirrorPopoverContent::kPreviewHeight);
}

void MirrorPreviewView::setFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void MirrorPreviewView::setMirrored(bool mirrored)
{
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    update();
}

void MirrorPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    // Set before any flip, so the clip is in plain widget coordinates and rounds the black ground
    // and the picture alike.
    painter.setClipPath(clip);
    painter.fillRect(rect(), Qt::black);
    // Until a frame arrives the view stays a black rounded box.
    if (m_frame.isNull())
        return;
    if (m_mirrored) {
        // Flipped about the centre, like a mirror; the camera's own picture is left as it is.
        painter.translate(width(), 0);
        // Together with the shift, x lands at width - x: in a 320 wide view, 0 goes to 320 and 320
        // to 0.
        painter.scale(-1, 1);
    }
    // A 1280x720 frame in the 320x240 view becomes about 426.7x240, so the x offset is about -53.3
    // and that much is cut off at each side.
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(
        QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()),
        m_frame);
}

} // namespace tessarine::widgets::media

#include "moc_MirrorPreviewView.cpp"
