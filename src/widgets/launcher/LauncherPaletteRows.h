#pragma once

#include "settings/PaletteRows.h"

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// The favourites' launch rows, read when the rows are built.
settings::CommandProvider appLauncherProvider(AppLauncherManager& launcher);

// The launcher's rows over the program's launcher; the manager is reached only when the query names
// the widget (it runs timers of its own, and opening the palette should start nothing).
void addLauncherPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::launcher
