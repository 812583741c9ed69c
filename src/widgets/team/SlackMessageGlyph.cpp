#include "widgets/team/SlackMessageGlyph.h"

#include <QIcon>
#include <QPainter>

#include <cmath>

// Resources in a static library are only linked in when something refers to them.
static void initSlackAssets()
{
    Q_INIT_RESOURCE(slack_assets);
}

namespace tessarine::widgets::team {

QPixmap slackMessageGlyph(double side, const QColor& color, qreal devicePixelRatio)
{
    static const bool loaded = (initSlackAssets(), true);
    Q_UNUSED(loaded);
    static const QIcon glyph(QStringLiteral(":/slack/SlackMessage.svg"));
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    QPixmap pixmap = glyph.pixmap(QSize(pixels, pixels));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Drawn in the text colour whatever the artwork's own colour.
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    return pixmap;
}

} // namespace tessarine::widgets::team
