#pragma once

#include "platform/workspace/DesktopEntry.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessarine::platform {

// Starts a program found on PATH (or given by absolute path) with an argument list, as the desktop's
// own launcher does: detached, stdin from /dev/null, its output into the journal under its name, never
// into this program's log. False when it is not installed or could not start.
bool startQuietly(const QString& program, const QStringList& arguments);

// Starts a program (an absolute path) as startQuietly does, and hears how it ends without ever waiting
// for it: `ended` runs on the main thread with its exit status, or none when that could not be told.
// False when it could not be started.
bool startHeard(const QString& program, const QStringList& arguments, std::function<void(std::optional<int>)> ended);

// Starts an application's Exec line on files or links (each a path or a URL, one argument however it is
// spelled): once with all of them for a line that takes many, once per item for a line that takes
// one, with them added at the end of a line that names none; never through a shell; its output into
// the journal. False when the line cannot be read or its program is missing or does not start.
// `findExecutable` finds the program (the PATH search by default).
bool startEntryWith(const DesktopEntry& entry, const QStringList& items,
                    const std::function<QString(const QString& name)>& findExecutable = {});

// Hands a URL to the desktop's handler for it (xdg-open). A local file goes as its path, or as its URL
// when its name is no valid text, so its bytes arrive whole. Without xdg-open the toolkit's opener is
// asked instead. False when nothing could be started. When xdg-open ends saying nothing opens the URL
// (or the file is not there), that is reported through LaunchFailures, as a failed start is.
bool openWithDesktopHandler(const QUrl& url);

// How many xdg-open runs started by openWithDesktopHandler have been heard ending (for tests).
int openerEndsHeard();

} // namespace tessarine::platform
