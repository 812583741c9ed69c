#pragma once

#include "settings/SettingDeclaration.h"

namespace tessarine::widgets::agenda::quickNoteSettings {

// How many notes are kept; a stored value out of 3...30 reads clamped, a written one is kept as given.
inline const settings::DeclaredSetting<qint64> maxCount{"quickNoteMaxCount", "quicknote.maxCount", 10,
                                                        settings::SettingRange{3, 30}};
inline const settings::DeclaredSetting<bool> showPreview{"quickNoteShowPreview", "quicknote.showPreview", true};
// How much of a note the strip item shows.
inline const settings::DeclaredSetting<qint64> maxCharacters{"quickNoteMaxCharacters", "quicknote.maxCharacters", 14,
                                                             settings::SettingRange{1, 2000},
                                                             settings::SettingRange{1, 2000}};

} // namespace tessarine::widgets::agenda::quickNoteSettings
