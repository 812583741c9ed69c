#pragma once

#include "settings/SettingDeclaration.h"

namespace tessarine::widgets::media::voiceMemoSettings {

// How many recordings are kept; the oldest go first.
inline const settings::DeclaredSetting<qint64> maxCount{"voiceMemoMaxCount", "voicememo.maxCount", 20,
                                                        settings::SettingRange{5, 50}, settings::SettingRange{5, 50}};

} // namespace tessarine::widgets::media::voiceMemoSettings
