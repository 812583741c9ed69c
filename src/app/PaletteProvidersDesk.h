#pragma once

#include "palette/QuickCommand.h"

#include "platform/workspace/RunningApplications.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessarine::palette {
struct PaletteServices;
}
namespace tessarine::widgets::agenda {
class QuickNoteManager;
class TodoManager;
} // namespace tessarine::widgets::agenda
namespace tessarine::widgets::desk {
class ClipboardManager;
}
namespace tessarine::widgets::files {
class QuickFilesStore;
}
namespace tessarine::widgets::quickactions {
class QuickActionManager;
}

// The palette's rows for the quick notes, quick files, quick actions, clipboard and todos widgets.
// Each builder reads its manager as it is now and takes the text after the widget's name, trimmed and
// lower-cased; the add rows store that text as it arrives, so a note or task typed here is lower case.
namespace tessarine::app {

// How a quick-files row opens what it names.
struct QuickFileOpeners {
    std::function<void(const QUrl& folder)> openFolder;
    std::function<void(const QUrl& file)> openFile;
};

// Where the quick-actions rows aim: the program the user worked in before the palette took the focus
// (none when it was this program or no configured one), and how a chosen action is held back until
// the palette has gone and that program has the focus again.
struct QuickActionTarget {
    std::optional<platform::RunningApplication> application;
    std::function<void(std::function<void()>)> runAfterClosing;
};

// "qn-add" for a non-empty filter, then "Copy: " rows for the notes, newest first.
QList<palette::QuickCommand> quickNoteCommands(widgets::agenda::QuickNoteManager& notes,
                                               const std::function<void(const QString&)>& copyText,
                                               const QString& filter);
// The shown folders' "Open" rows, then their newest items, folder by folder.
QList<palette::QuickCommand> quickFileCommands(const widgets::files::QuickFilesStore& store,
                                               const QuickFileOpeners& open, const QString& filter);
// The target program's actions, or the "qa-none" notice when there is no target and no filter.
QList<palette::QuickCommand> quickActionCommands(widgets::quickactions::QuickActionManager& manager,
                                                 const QuickActionTarget& target, const QString& filter);
// The newest 20 clipboard entries; a row writes its entry back to the clipboard.
QList<palette::QuickCommand> clipboardCommands(widgets::desk::ClipboardManager& clipboard, const QString& filter);
// "todo-add" for a non-empty filter, then the visible tasks; a row ticks or unticks its task.
QList<palette::QuickCommand> todoCommands(widgets::agenda::TodoManager& todos, const QString& filter);

// Hooks the five builders to the program's shared managers; the quick-actions rows aim at the window
// the palette was opened over.
void addDeskCommandProviders(palette::PaletteServices& services);

} // namespace tessarine::app
