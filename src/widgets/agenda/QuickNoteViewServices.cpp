/*
 * Reads the note length limit from the settings and cuts text to it, counting graphemes rather
 * than UTF-16 units.
 */
#include "widgets/agenda/QuickNoteViewServices.h"

#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/agenda/QuickNoteSettings.h"

namespace tessarine::widgets::agenda {

qint64 noteCharacterLimit(const settings::WidgetSettingsStore& store)
{
    // A stored 0 or negative number becomes 1, so at least one character can be entered.
    return std::clamp<qint64>(quickNoteSettings::maxCharacters.get(store), 1, QuickNoteManager::kMaxCharacters);
}

std::optional<QString> limitNoteInput(const QString& text, const settings::WidgetSettingsStore& store)
{
    const qint64 limit = noteCharacterLimit(store);
    if (platform::graphemeCount(text) <= limit)
        return std::nullopt;
    return platform::graphemePrefix(text, limit);
}

} // namespace tessarine::widgets::agenda
