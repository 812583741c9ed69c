#pragma once

#include "settings/SettingDeclaration.h"

namespace tessarine::widgets::media::mirrorSettings {

// The camera picture shows flipped left to right, as a mirror would.
inline const settings::DeclaredSetting<bool> mirrorHorizontally{"mirrorMirrorHorizontally", "mirror.mirrorHorizontally",
                                                                true};

} // namespace tessarine::widgets::media::mirrorSettings
