// A view that takes the theme's icons by name, which the toolkit draws where they are painted: each
// place below is one the check names.
#include "widgets/badges/Themed.h"
button->setIcon(platform::symbolIcon(QStringLiteral("star")));
auto* add = new QPushButton(platform::themeIcon(QStringLiteral("list-add")), title, this);
action->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete"), fallback));
const auto make = &QIcon::fromTheme;
if (platform::hasSymbol(name))
    // Drawn on the workers: no place.
    platform::setSymbolIcon(button, QStringLiteral("star"), 16);
platform::setSymbolIcon(action, QStringLiteral("checkmark"), 16, ink, ratio);
const QIcon symbolIconLike = QIcon(pixmap);
strip::setThemeIcon(button, QStringLiteral("drive-harddisk"), 16);
