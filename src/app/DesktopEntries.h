#pragma once

#include "app/MenuBarMenuContent.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::app {

// Finds the desktop entry of a running program from its window's class, the way task bars match
// windows to launchers: an entry file named after the class (any case), else one whose
// StartupWMClass is the class. `applicationDirs` are searched in order; the first match wins.
std::optional<QString> desktopEntryForWindowClass(const QString& wmClass, const QStringList& applicationDirs);

// The frontmost application for a window of that class: its entry's id, file and Name; an unmatched
// window gives a name from the class and no entry.
FrontmostApplication frontmostApplicationFor(const QString& wmClass, const QStringList& applicationDirs);

// The application of the active X11 window (_NET_ACTIVE_WINDOW, its WM_CLASS and _NET_WM_PID); this
// program's own windows answer with its own id. None without X11 or an active window.
std::optional<FrontmostApplication> frontmostApplication(const QStringList& applicationDirs);

// The XDG applications folders, user first.
QStringList applicationDirs();

} // namespace tessarine::app
