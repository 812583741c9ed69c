#pragma once

#include "settings/PaletteRows.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetRegistrar.h"

#include <QHash>
#include <QString>

#include <vector>

namespace tessarine::configure {
struct ConfigureServices;
}

namespace tessarine::app {

class WidgetModules;

// Registers the kinds built into the program itself (the feed notices and the quick-commands widget).
void registerBuiltInWidgets(settings::WidgetRegistrar& registrar);
// The catalogue rows of those built-in kinds.
std::vector<settings::WidgetCatalogueRow> builtInCatalogueRows();

// Puts what a registration offered in place: the views in the widget catalogue, the settings pages and
// dashboards in the configure window's page registry, the hooks into `services` and the palette rows
// among the program's.
void applyWidgetRegistrations(const settings::WidgetRegistrar& registrar, configure::ConfigureServices& services);

// The palette rows every loaded module offered, by widget id.
QHash<QString, settings::PaletteRowsEntry>& programPaletteRows();

// For the running program, once at start before the strip is built: the built-in kinds, then the widget
// modules found beside the program, each loaded when one of its kinds is first needed.
void registerWidgets();
WidgetModules& programWidgetModules();

} // namespace tessarine::app
