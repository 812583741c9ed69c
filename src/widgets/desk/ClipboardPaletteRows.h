#pragma once

#include "settings/PaletteRows.h"

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::desk {

class ClipboardManager;

// The newest 20 clipboard entries; a row writes its entry back to the clipboard.
QList<settings::QuickCommand> clipboardCommands(ClipboardManager& clipboard, const QString& filter);

// The clipboard history's rows over the program's history.
void addClipboardPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::desk
