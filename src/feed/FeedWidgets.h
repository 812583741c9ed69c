#pragma once

#include "settings/WidgetCatalogue.h"

#include <vector>

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::feed {

// The feed notices' strip item and its configure page, in place of the catalogue's stand-in. The
// program calls this once at start, before the strip is built.
void registerFeedWidgets(settings::WidgetRegistrar& registrar);

// The feed notices' catalogue row, from this folder's catalogue.json (built into the program).
std::vector<settings::WidgetCatalogueRow> feedCatalogueRows();

} // namespace tessarine::feed
