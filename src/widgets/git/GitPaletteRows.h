#pragma once

#include "settings/PaletteRows.h"

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::git {

class GitManager;

// Stage, push, pull and open for the chosen repository.
settings::CommandProvider gitProvider(GitManager& git);

// The git rows over the program's manager, reached only when the query names the widget.
void addGitPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::git
