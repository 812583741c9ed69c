#pragma once

#include <functional>

namespace tessarine::palette {
class QuickCommandsPaletteView;
}

namespace tessarine::app {

// Gives the command palette the program's shared stores, the strip's place and the quick controls'
// operations, and points the file index at the quick-files folders.
void wirePalette();
// The palette's content as the program makes it at each opening. It never waits for a widget module:
// those still to load are loaded on a worker, and each widget's rows fill in as its module arrives.
palette::QuickCommandsPaletteView* makeProgramPaletteView(std::function<void()> onDismiss);

} // namespace tessarine::app
