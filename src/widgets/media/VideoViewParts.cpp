/*
 * Holds the text and drawing helpers shared by the video widgets. Time text is built from whole
 * seconds. Symbols are either drawn here as paths measured in fractions of the requested size, so
 * they scale freely, or fetched as a pixmap from the platform's symbols.
 */
#include "widgets/media/VideoViewParts.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"

#include <QPainter>
#include <QPainterPath>

namespace tessarine::widgets::media {

QString playbackTimeText(int currentTimeSeconds, int durationSeconds)
{
    // Only the seconds are padded to two digits: 5 gives "0:05", and 3725 gives 62 minutes and 5
    // seconds, "62:05".
    auto format = [](int seconds) {
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    };
    QString text = format(currentTimeSeconds);
    if (durationSeconds >= 1)
        text += QStringLiteral(" / ") + format(durationSeconds);
    return text;
}

void paintVideoSymbol(QPainter& painter, const QString& symbol, const QRectF& box, double size, const QColor& color)
{
    const QRectF square(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (symbol == QLatin1String("pip") || symbol == QLatin1String("pip.fill")) {
        // A screen with a small picture in its lower right corner.
        const QRectF screen(square.left(), square.top() + size * 0.15, size, size * 0.7);
        const double line = std::max(1.0, size * 0.09);
        QPainterPath outline;
        // A stroke is centred on its path, so the path is drawn in by half the line to keep the
        // outline inside `screen`. At size 20 the line is 1.8 and the inset 0.9.
        outline.addRoundedRect(screen.adjusted(line / 2, line / 2, -line / 2, -line / 2), size * 0.12, size * 0.12);
        painter.setPen(QPen(color, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        const QRectF inner(screen.center().x() + size * 0.02, screen.center().y() + size * 0.0, size * 0.36,
                           size * 0.24);
        QPainterPath small;
        small.addRoundedRect(inner, size * 0.05, size * 0.05);
        if (symbol == QLatin1String("pip.fill"))
            painter.fillPath(small, color);
        else
            painter.strokePath(small, QPen(color, line * 0.8));
    } else if (symbol == QLatin1String("film")) {
        const QRectF strip(square.left() + size * 0.12, square.top(), size * 0.76, size);
        QPainterPath film;
        film.addRoundedRect(strip, size * 0.1, size * 0.1);
        QPainterPath holes;
        const double hole = size * 0.1;
        for (int i = 0; i < 4; ++i) {
            const double y = strip.top() + size * 0.1 + i * size * 0.22;
            holes.addRect(QRectF(strip.left() + hole * 0.6, y, hole, hole));
            holes.addRect(QRectF(strip.right() - hole * 1.6, y, hole, hole));
        }
        // The picture window spans 0.22 to 0.54 of the size within a strip 0.76 wide, so it is
        // centred between the two columns of holes.
        holes.addRect(QRectF(strip.left() + size * 0.22, strip.top() + size * 0.12, size * 0.32, size * 0.76));
        // Subtracting the holes leaves real gaps, so whatever lies behind the symbol shows through
        // them.
        painter.fillPath(film.subtracted(holes), color);
    } else {
        // Every other name is taken from the platform's symbols, at the size rounded to whole
        // points.
        const QPixmap pixmap = platform::paintedSymbol(painter, symbol, qRound(size), color);
        painter.drawPixmap(square.topLeft(), pixmap);
    }
    painter.restore();
}

} // namespace tessarine::widgets::media
