#pragma once

#include "settings/PaletteRows.h"

#include <functional>

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::agenda {

class QuickNoteManager;
class TodoManager;

// "qn-add" for a non-empty filter, then "Copy: " rows for the notes, newest first. The add rows store
// the filter as it arrives (lower case), as typed after the widget's name.
QList<settings::QuickCommand>
quickNoteCommands(QuickNoteManager& notes, const std::function<void(const QString&)>& copyText, const QString& filter);
// "todo-add" for a non-empty filter, then the visible tasks; a row ticks or unticks its task.
QList<settings::QuickCommand> todoCommands(TodoManager& todos, const QString& filter);

// The quick notes' and todos' rows over the program's managers.
void addAgendaPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::agenda
