// A mark that asks symbolPixmap where it paints: each place below is one the check names.
#include "widgets/badges/Mark.h"
painter.drawPixmap(0, 0, platform::symbolPixmap(QStringLiteral("star"), 16, ink, ratio));
const auto draw = &platform::symbolPixmap;
auto* viewer = new QSvgWidget(this);
const bool shown = platform::hasSymbol(QStringLiteral("star"));
// Only a key, drawn nowhere: no place.
const QString key = platform::symbolPixmapCacheKey(QStringLiteral("star"), 16, ink, ratio);
painter.drawPixmap(0, 0, platform::paintedSymbol(this, QStringLiteral("star"), 16, ink, ratio));
