#pragma once

#include <QByteArray>
#include <QString>

namespace tessarine::platform {

// What a child program printed, as a person should read it in a window: UTF-8 (a byte that is not
// becomes U+FFFD), with the terminal's control sequences taken out (ECMA-48: colours, cursor moves,
// window titles, and the other escape and control strings) and every other control character but tab,
// line feed and carriage return. Everything the program shows of another program's output (git and its
// hooks, the commands it runs) reads it through here.
QString outputText(const QByteArray& bytes);
// The same for text already decoded.
QString withoutTerminalControls(const QString& text);

} // namespace tessarine::platform
