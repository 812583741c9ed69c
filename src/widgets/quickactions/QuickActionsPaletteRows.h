#pragma once

#include "settings/PaletteRows.h"

#include "platform/workspace/RunningApplications.h"

#include <functional>
#include <optional>

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::quickactions {

class QuickActionManager;

// Where the quick-actions rows aim: the program the user worked in before the palette took the focus
// (none when it was this program or no configured one), and how a chosen action is held back until
// the palette has gone and that program has the focus again.
struct QuickActionTarget {
    std::optional<platform::RunningApplication> application;
    std::function<void(std::function<void()>)> runAfterClosing;
};

// The target program's actions, or the "qa-none" notice when there is no target and no filter.
QList<settings::QuickCommand> quickActionCommands(QuickActionManager& manager, const QuickActionTarget& target,
                                                  const QString& filter);

// The quick actions' rows, aimed at the window the palette was opened over.
void addQuickActionsPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::quickactions
