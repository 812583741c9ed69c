#include "widgets/team/SlackMessageGlyph.h"

#include "platform/symbols/SymbolRenderings.h"

#include <QPainter>

#include <cmath>

// Resources in a static library are only linked in when something refers to them.
static void initSlackAssets()
{
    Q_INIT_RESOURCE(slack_assets);
}

namespace tessarine::widgets::team {

std::optional<QPixmap> slackMessageGlyph(double side, const QColor& color, qreal devicePixelRatio)
{
    static const bool loaded = (initSlackAssets(), true);
    Q_UNUSED(loaded);
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    const QString path = QStringLiteral(":/slack/SlackMessage.svg");
    std::optional<QPixmap> drawn = platform::SymbolRenderings::shared().picture(path, pixels, 1.0);
    if (!drawn)
        return std::nullopt;
    QPixmap pixmap = *drawn;
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Drawn in the text colour whatever the artwork's own colour.
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    return pixmap;
}

} // namespace tessarine::widgets::team
