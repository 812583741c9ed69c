#pragma once

#include <QString>

#include <functional>

namespace tessarine::widgets::quickactions {

// The shell a quick action's command line runs in: zsh when it is installed, else the user's login
// shell when $SHELL names an absolute executable, else /bin/sh.
QString shellProgramFor(const std::function<bool(const QString& path)>& isExecutableFile, const QString& shellVariable);
QString systemShellProgram();

// Starts `program -c command`, the command as one argument exactly as typed, detached (it outlives
// this program and leaves no zombie) and never awaited. False when it could not start. A command the
// shell could not run (a program it names is not installed: status 127, or cannot be run: 126) is said
// through the launch failures when the shell ends.
bool startShellCommand(const QString& program, const QString& command);

} // namespace tessarine::widgets::quickactions
