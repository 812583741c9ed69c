#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessarine::widgets::media {

// "1:15 / 62:05": minutes are not folded into hours; the length only when there is one.
QString playbackTimeText(int currentTimeSeconds, int durationSeconds);

// The remote's controls, in their fixed order.
enum class VideoControl { seekBack, playPause, seekForward, nextEpisode, pictureInPicture, thumbnail };

// Draws a symbol of the remote centred in `box`: the theme's icon where it has one, our own drawing for
// "pip", "pip.fill" and "film".
void paintVideoSymbol(QPainter& painter, const QString& symbol, const QRectF& box, double size, const QColor& color);

} // namespace tessarine::widgets::media
