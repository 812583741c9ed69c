#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The program git starts to ask for the user name and token: tessarine-askpass, installed next to the
// tessarine executable, or, when that is missing, a small script kept in a folder only this user can
// enter. Nothing is ever written into or read from a repository.
namespace tessarine::widgets::git {

inline constexpr const char* kAskpassProgramName = "tessarine-askpass";

// The fallback script's exact text: it answers a prompt naming "Username" with GIT_USERNAME and any
// other prompt with GIT_TOKEN.
QByteArray askpassScriptText();

// The askpass program in `programDir` (the folder of the running executable) when it is there and can
// be run. Logs which one is used, or why none.
std::optional<QString> findBundledAskpassHelper(const QString& programDir);

// The private folder the fallback script lives in: "askpass" inside the program's private temporary
// folder. None when no private folder can be made.
std::optional<QString> askpassScriptFolder();

// The fallback script in `folder`, made when missing and checked before every use: a regular file of
// this user's, not a link, mode 0700, holding exactly the script's text. Anything else there is
// replaced. None when the folder or the script cannot be made sound.
std::optional<QString> prepareAskpassScript(const QString& folder);

} // namespace tessarine::widgets::git
