#pragma once

#include <QColor>
#include <QPixmap>

namespace tessarine::widgets::team {

// The "SlackMessage" glyph in one colour, fitted into a square of `side` points.
QPixmap slackMessageGlyph(double side, const QColor& color, qreal devicePixelRatio);

} // namespace tessarine::widgets::team
