#pragma once

#include <QObject>

#include <functional>

namespace tessarine::strip {

// The toolkit's file and folder chooser spends its first opening in the program on what every later one
// finds made: the theme's pictures of its tool buttons, places and rows looked up and drawn from their
// SVGs, its views' fonts and style. One chooser is made and drawn off screen, never shown, a piece per
// idle turn once `delayMs` have passed, so that the user's first opening costs what the later ones do.
// It starts where the user's last chooser left off and leaves that and its history as they were.
// `done` (may be empty) runs once the chooser is gone; nothing runs once `context` is gone.
void prepareFileDialogsWhenIdle(QObject* context, int delayMs, std::function<void()> done = {});

} // namespace tessarine::strip
