/*
 * Builds a round picture button sized by the strip's scale and paints it on demand. The
 * constructor fixes the picture and the scale; paintEvent() turns them into a circle and passes
 * the picture and display name to paintContactAvatar().
 */
#include "widgets/contacts/StripFavoritePicture.h"

#include "platform/words/PlainText.h"
#include "strip/PictureCache.h"
#include "widgets/contacts/QuickTextAvatarView.h"

#include <QPainter>

#include <cmath>

namespace tessarine::widgets::contacts {

StripFavoritePicture::StripFavoritePicture(const ContactFavorite& favorite, std::optional<QByteArray> picture,
                                           double scale, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent), m_favorite(favorite), m_picture(std::move(picture)), m_scale(scale)
{
    setObjectName(QStringLiteral("stripFavorite:") + favorite.id.toString(QUuid::WithoutBraces));
    strip::repaintWhenPicturesArrive(this);
    setToolTip(platform::plainToolTip(toolTip));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Rounded to whole pixels: at scale 1.25, 32.5 becomes 33.
    const int side = static_cast<int>(std::lround(26 * scale));
    setFixedSize(side, side);
}

void StripFavoritePicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At scale 1 the circle spans 2 to 24 across and 3 to 25 down, inside the 26-pixel side.
    const double s = m_scale;
    // The circle sits in its 26-point frame, moved down by one point.
    const QRectF circle(2 * s, 2 * s + s, 22 * s, 22 * s);
    QColor primary = palette().color(QPalette::WindowText);
    if (isDown())
        primary.setAlphaF(0.7);
    paintContactAvatar(painter, circle, m_picture, m_favorite.displayName, primary);
}

} // namespace tessarine::widgets::contacts

#include "moc_StripFavoritePicture.cpp"
