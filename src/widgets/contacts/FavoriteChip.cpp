/*
 * Draws a button as a rounded card with a contact's picture above a short name. The constructor
 * fixes its size to sizeHint(), and paintEvent() places picture and text by the same margins, font
 * and text limit, so the two must be changed together.
 */
#include "widgets/contacts/FavoriteChip.h"

#include "platform/words/PlainText.h"
#include "strip/PictureCache.h"
#include "strip/TextStyle.h"
#include "widgets/contacts/ContactFavorite.h"
#include "widgets/contacts/ContactFunctions.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::contacts {

FavoriteChip::FavoriteChip(const ContactFavorite& favorite, std::optional<QByteArray> picture, const QString& toolTip,
                           QWidget* parent)
    : QAbstractButton(parent)
    , m_displayName(favorite.displayName)
    , m_shortName(favoriteShortName(favorite.displayName))
    , m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("favoriteChip:") + favorite.id.toString(QUuid::WithoutBraces));
    strip::repaintWhenPicturesArrive(this);
    setToolTip(platform::plainToolTip(toolTip));
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Measured once, so the short name must already be set, as the initialisers above see to.
    setFixedSize(sizeHint());
}

QSize FavoriteChip::sizeHint() const
{
    const QFont small = strip::textStyleFont(strip::TextStyle::caption2);
    const QFontMetricsF metrics(small);
    // A name 100 wide counts as 80 and gives a card 92 wide; one 20 wide gives 52, as the picture
    // needs 40.
    const double textWidth = std::min(80.0, metrics.horizontalAdvance(m_shortName));
    const double width = std::max(40.0, textWidth) + 12;
    // From the top: margin, picture, gap, one line of text, margin. Fractions are rounded up below
    // so that the text isn't cut.
    const double height = 6 + 40 + 4 + metrics.height() + 6;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void FavoriteChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor card = primary;
    card.setAlphaF(isDown() ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QRectF avatar((width() - 40) / 2.0, 6, 40, 40);
    paintContactAvatar(painter, avatar, m_picture, m_displayName, primary);
    const QFont small = strip::textStyleFont(strip::TextStyle::caption2);
    painter.setFont(small);
    painter.setPen(primary);
    // In a card 70 high the picture ends at 46, so the text starts at 50 and is 14 high, which
    // leaves the margin of 6.
    const QRectF textRect(6, avatar.bottom() + 4, width() - 12, height() - avatar.bottom() - 10);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetricsF(small).elidedText(m_shortName, Qt::ElideRight, std::min(80.0, textRect.width())));
}

} // namespace tessarine::widgets::contacts

#include "moc_FavoriteChip.cpp"
