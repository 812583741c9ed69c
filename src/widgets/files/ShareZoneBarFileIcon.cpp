/*
 * Draws one stored file as a small strip button. ShareZoneFileImages supplies the picture and
 * signals when it changes, which asks for a repaint; paintEvent() tries that picture first and
 * falls back to the "doc" symbol. A SharePickerAnchor child covers the button, so that a share
 * menu can open at it.
 */
#include "widgets/files/ShareZoneBarFileIcon.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/ShareZoneFileImages.h"

#include <QFileInfo>
#include <QGridLayout>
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

ShareZoneBarFileIcon::ShareZoneBarFileIcon(ShareZoneViewServices services, ShareZoneFile file, bool preview,
                                           double scale, QWidget* parent)
    : QAbstractButton(parent), m_services(services), m_file(std::move(file)), m_scale(scale)
{
    setObjectName(QStringLiteral("barFileIcon:") + m_file.displayTitle());
    setFixedSize(20, 20);
    setToolTip(platform::plainToolTip(m_file.displayTitle()));
    setCursor(Qt::PointingHandCursor);
    // Inside the configure window's preview nothing is loaded, so the "doc" symbol shows.
    m_images = new ShareZoneFileImages(m_services.manager, m_file, !preview, this);
    // The picture may arrive after the first paint, so each change must ask for another.
    connect(m_images, &ShareZoneFileImages::changed, this, qOverload<>(&QWidget::update));
    m_anchor = new SharePickerAnchor(m_services.manager, m_services.settings, m_services.targets, this);
}

bool ShareZoneBarFileIcon::showsFilePicture() const
{
    // Tests the same preview and icon conditions that ShareZoneFileImages::paint() applies.
    return (m_images->isImage && m_images->previewImage) || (m_images->fileExists && !m_images->workspaceIcon.isNull());
}

void ShareZoneBarFileIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipPath(clip);
    if (m_images->paint(painter, rect()))
        return;
    // Without this the rounded corners would also cut a symbol scaled up to the button's edges.
    painter.setClipping(false);
    // At scale 1 the side is 17; the centre of a 20 by 20 rect is (9, 9), so the symbol starts at
    // (9 - 8, 9 - 8) = (1, 1).
    const int side = int(std::lround(17 * m_scale));
    const QPixmap doc =
        platform::paintedSymbol(this, QStringLiteral("doc"), side, palette().color(QPalette::WindowText), 1.0);
    painter.drawPixmap(QRect(rect().center() - QPoint(side / 2, side / 2), QSize(side, side)), doc);
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneBarFileIcon.cpp"
