#pragma once

#include "settings/SettingDeclaration.h"

// The web search and maps widgets' own settings: the browser each opens its results in.
namespace tessarine::widgets::desk::searchSettings {

inline const settings::DeclaredSetting<settings::WebSearchBrowser> webSearchBrowser{
    "webSearchBrowser", "websearch.browser", settings::WebSearchBrowser::safari};
inline const settings::DeclaredSetting<settings::WebSearchBrowser> mapsBrowser{"mapsBrowser", "maps.browser",
                                                                               settings::WebSearchBrowser::safari};

} // namespace tessarine::widgets::desk::searchSettings
