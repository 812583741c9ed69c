#pragma once

#include <QColor>
#include <QPixmap>

#include <optional>

namespace tessarine::widgets::team {

// The "SlackMessage" glyph in one colour, fitted into a square of `side` points, once a worker has
// drawn it (nothing until then; the drawing's arrival is told by platform::SymbolRenderings).
std::optional<QPixmap> slackMessageGlyph(double side, const QColor& color, qreal devicePixelRatio);

} // namespace tessarine::widgets::team
