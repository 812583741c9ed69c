#pragma once

#include "settings/PaletteRows.h"

#include <functional>

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::trackers {

class HabitManager;
class MoodManager;

// Today's habits to tick, and the moods to pick.
settings::CommandProvider habitProvider(HabitManager& habits);
settings::CommandProvider moodProvider(MoodManager& moods);

// Call `changed` (while `context` lives) when a habit or a mood changes.
void watchHabitRows(HabitManager& habits, QObject* context, const std::function<void()>& changed);
void watchMoodRows(MoodManager& moods, QObject* context, const std::function<void()>& changed);

// The countdown's, the focus timer's, the habits' and the mood's rows over the program's managers; an
// open palette builds them again when a habit or a mood changes.
void addTrackersPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::trackers
