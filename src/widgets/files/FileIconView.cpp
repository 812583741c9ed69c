/*
 * Builds the tile for one dropped file, entirely in the constructor. A DroppedFileImages child
 * supplies the picture, the thumbnail button reads it afresh on each paint, and its changed signal
 * only asks that button to repaint. Clicks on the thumbnail and badge go to the two callbacks
 * passed in, while a drag goes to dragFileOut with a URL the manager resolves at that moment.
 */
#include "widgets/files/FileIconView.h"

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
#include "strip/TextStyle.h"
#include "widgets/files/DroppedFileImages.h"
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

FileIconView::FileIconView(DropzoneViewServices services, DroppedFile file, std::function<void()> onOpen,
                           std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_services(services), m_file(std::move(file))
{
    setObjectName(QStringLiteral("fileIcon:") + QFileInfo(m_file.path).fileName());
    // The badge position at the end counts on this width: a 48-pixel thumbnail centred in 72
    // starts at x 12. folderPopoverWidth also reckons 72 per column.
    setFixedWidth(72);
    m_images = new DroppedFileImages(m_services.manager, m_file, true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(4);
    auto* thumbnail = new PlainButton(this);
    thumbnail->setObjectName(QStringLiteral("thumbnailButton"));
    thumbnail->setFixedSize(48, 48);
    thumbnail->setCursor(Qt::PointingHandCursor);
    thumbnail->draw = [this](QPainter& painter, const QRect& bounds) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, 6, 6);
        painter.setClipPath(clip);
        // The preview is used only for images and the workspace icon only while the file exists.
        // With neither, paintFilePicture returns false and the "doc" symbol is drawn instead.
        if (!paintFilePicture(painter, bounds, m_images->isImage ? m_images->preview : std::nullopt,
                              m_services.manager.exists(m_file) ? m_images->workspaceIcon : QIcon())) {
            const QPixmap doc = platform::paintedSymbol(this, QStringLiteral("doc"), 24,
                                                        withAlpha(palette().color(QPalette::WindowText), 0.6), 1.0);
            painter.drawPixmap(bounds.center() - QPoint(12, 12), doc);
        }
    };
    DropzoneManager* manager = &m_services.manager;
    const DroppedFile dragged = m_file;
    thumbnail->onDrag = [thumbnail, manager, dragged] {
        dragFileOut(thumbnail, manager->resolvedURL(dragged), thumbnail->grab());
    };
    // onOpen is called without an empty check, so callers must pass a real function; the remove
    // badge accepts an empty one.
    connect(thumbnail, &QAbstractButton::clicked, this, [onOpen = std::move(onOpen)] { onOpen(); });
    connect(m_images, &DroppedFileImages::changed, thumbnail, qOverload<>(&QWidget::update));
    m_thumbnail = thumbnail;
    layout->addWidget(thumbnail, 0, Qt::AlignHCenter);

    const double badgeSize = 17 * strip::currentMenuBarScale(m_services.defaults);
    auto* badge = makeRemoveBadge(badgeSize, std::move(onRemove), this);
    m_badge = badge;

    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("fileName"));
    m_name->setFont(strip::textStyleFont(strip::TextStyle::caption));
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_name->setFixedWidth(64);
    const QString name = QFileInfo(m_file.path).fileName();
    // Measured with the label's own font and its 64-pixel width, so the font has to be set first.
    // The tooltip carries the full name when this text is shortened.
    m_name->setText(twoLineName(name, QFontMetrics(m_name->font()), 64));
    m_name->setToolTip(platform::plainToolTip(name));
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    // The badge sits on the picture's top-right corner, 4 points out.
    badge->move(12 + 48 - badge->width() / 2 + 4 - 4, 6 - 4);
    // The badge is outside the layout, so it is placed by hand: 17 pixels wide, it lands at x 52,
    // y 2. Raising it keeps it above the siblings it overlaps, for painting and for presses.
    badge->raise();
}

// Returns the text as displayed, which may hold a line break and an ellipsis, so it can differ
// from the file's name.
QString FileIconView::nameText() const
{
    return m_name->text();
}

} // namespace tessarine::widgets::files

#include "moc_FileIconView.cpp"
