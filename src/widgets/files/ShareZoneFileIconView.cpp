/*
 * Lays out one stored file as a tile: picture on top, title below, and an optional mark under the
 * title. The picture button draws through a callback that asks ShareZoneFileImages for the image,
 * and repaints when that object reports a change. The remove badge stays outside the layout and is
 * placed by hand, so its position depends on the fixed sizes and margins set here.
 */
#include "widgets/files/ShareZoneFileIconView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/TextStyle.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/PlainButton.h"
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

ShareZoneFileIconView::ShareZoneFileIconView(ShareZoneViewServices services, ShareZoneFile file,
                                             std::function<void()> onRemove, bool isHiddenFromStrip, QWidget* parent)
    : QWidget(parent), m_services(services), m_file(std::move(file))
{
    setObjectName(QStringLiteral("shareZoneTile:") + m_file.displayTitle());
    // The badge's position counts on this width: a picture 48 wide centred in 72 starts at x = (72
    // - 48) / 2 = 12.
    setFixedWidth(72);
    m_images = new ShareZoneFileImages(m_services.manager, m_file, true, this);
    auto* layout = new QVBoxLayout(this);
    // The 6 above the picture leaves room for the badge, whose top edge lies at y = 6 - 4 = 2.
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(4);
    auto* picture = new PlainButton(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(48, 48);
    picture->draw = [this](QPainter& painter, const QRect& bounds) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, 6, 6);
        painter.setClipPath(clip);
        if (!m_images->paint(painter, bounds)) {
            const QPixmap doc = platform::paintedSymbol(this, QStringLiteral("doc"), 24,
                                                        withAlpha(palette().color(QPalette::WindowText), 0.6), 1.0);
            // The centre of a 48 by 48 rect at the origin is (23, 23), so the symbol starts at
            // (12, 12) and its 24 leave 12 on each side.
            painter.drawPixmap(bounds.center() - QPoint(11, 11), doc);
        }
    };
    connect(m_images, &ShareZoneFileImages::changed, picture, qOverload<>(&QWidget::update));
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    const double badgeSize = 17 * strip::currentMenuBarScale(m_services.defaults);
    auto* badge = makeRemoveBadge(badgeSize, std::move(onRemove), this);
    m_badge = badge;

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    // A file name with tags in it would otherwise be taken for rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("fileTitle"));
    m_title->setFont(strip::textStyleFont(strip::TextStyle::caption));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setFixedWidth(64);
    const QString title = m_file.displayTitle();
    m_title->setText(twoLineName(title, QFontMetrics(m_title->font()), 64));
    m_title->setToolTip(platform::plainToolTip(title));
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    if (isHiddenFromStrip) {
        // showsHiddenMark() tests this pointer, which stays null when the tile is built without
        // the mark.
        m_hiddenMark = new QLabel(QStringLiteral("Not in strip"), this);
        m_hiddenMark->setObjectName(QStringLiteral("hiddenMark"));
        m_hiddenMark->setFont(strip::textStyleFont(strip::TextStyle::caption));
        m_hiddenMark->setForegroundRole(QPalette::PlaceholderText);
        m_hiddenMark->setAlignment(Qt::AlignHCenter);
        texts->addWidget(m_hiddenMark, 0, Qt::AlignHCenter);
    }
    layout->addLayout(texts);
    // The badge sits on the picture's top-right corner, 4 points out.
    badge->move(12 + 48 - badge->width() / 2, 6 - 4);
    // The labels were created after the badge and would stack above it where they overlap.
    badge->raise();
}

QString ShareZoneFileIconView::titleText() const
{
    return m_title->text();
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneFileIconView.cpp"
