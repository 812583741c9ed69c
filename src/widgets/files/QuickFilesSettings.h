#pragma once

#include "settings/SettingDeclaration.h"

// The quick files widget's own settings: which of the four folders it lists.
namespace tessarine::widgets::files::quickFilesSettings {

inline const settings::DeclaredSetting<bool> showDocuments{"quickFilesShowDocuments", "quickfiles.showDocuments", true};
inline const settings::DeclaredSetting<bool> showDownloads{"quickFilesShowDownloads", "quickfiles.showDownloads", true};
inline const settings::DeclaredSetting<bool> showDesktop{"quickFilesShowDesktop", "quickfiles.showDesktop", true};
inline const settings::DeclaredSetting<bool> showScreenshots{"quickFilesShowScreenshots", "quickfiles.showScreenshots",
                                                             true};

} // namespace tessarine::widgets::files::quickFilesSettings
