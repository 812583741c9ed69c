#pragma once

#include <QString>

#include <expected>
#include <optional>

// The Git app: a graphical git client the user may name in the settings. An application is its
// desktop entry (a ".desktop" file); another file that can be run counts too.
namespace tessarine::widgets::git {

// The Git app's path when the app is in use and its trimmed path names something that exists.
std::optional<QString> gitToolAppPath(bool usesTool, const std::optional<QString>& storedPath);

// How the app is called: its desktop entry's Name=, else the file's name without its extension. The
// entry is read on a worker (strip::EntryCache::shared()): the file's name stands until its
// entriesChanged.
QString gitToolAppDisplayName(const QString& path);

// Starts the app: a desktop entry by its Exec line, any other runnable file directly; never through a
// shell. An error text when it could not be started.
std::expected<void, QString> launchGitToolApp(const QString& path);

} // namespace tessarine::widgets::git
