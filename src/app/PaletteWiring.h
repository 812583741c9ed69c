#pragma once

namespace tessarine::app {

// Gives the command palette the program's shared stores, the strip's place and the quick controls'
// operations, and points the file index at the quick-files folders.
void wirePalette();

} // namespace tessarine::app
