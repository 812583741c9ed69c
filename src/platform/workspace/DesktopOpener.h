#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tessarine::platform {

// Starts a program found on PATH (or given by absolute path) with an argument list, as the desktop's
// own launcher does: detached, stdin from /dev/null, its output into the journal under its name, never
// into this program's log. False when it is not installed or could not start.
bool startQuietly(const QString& program, const QStringList& arguments);

// Hands a URL to the desktop's handler for it (xdg-open). A local file goes as its path, or as its URL
// when its name is no valid text, so its bytes arrive whole. Without xdg-open the toolkit's opener is
// asked instead. False when nothing could be started.
bool openWithDesktopHandler(const QUrl& url);

} // namespace tessarine::platform
