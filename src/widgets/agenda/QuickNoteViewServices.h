#pragma once

#include "widgets/agenda/QuickNoteManager.h"

#include <functional>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::agenda {

struct QuickNoteViewServices {
    QuickNoteManager& manager;
    settings::WidgetSettingsStore& store;
    // Puts text on the clipboard (the system clipboard by default).
    std::function<void(const QString&)> copyText;
};

// The character limit of a note as the views apply it: "quicknote.maxCharacters" held to 1...2000.
qint64 noteCharacterLimit(const settings::WidgetSettingsStore& store);

// The input's text cut to the limit, or none when it is within it.
std::optional<QString> limitNoteInput(const QString& text, const settings::WidgetSettingsStore& store);

} // namespace tessarine::widgets::agenda
