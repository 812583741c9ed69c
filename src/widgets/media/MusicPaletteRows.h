#pragma once

#include "settings/PaletteRows.h"

#include <functional>

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::media {

class MusicController;

// The playback rows. The first build polls the players once when no poll loop runs (the music widget
// is not on the strip), so the rows and their commands find the player that is playing or paused.
settings::CommandProvider musicProvider(MusicController& music);

// Calls `changed` (while `context` lives) when a player starts or stops.
void watchMusicRows(MusicController& music, QObject* context, std::function<void()> changed);

// The music rows over the program's controller; an open palette builds them again when a player
// starts or stops.
void addMusicPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::media
