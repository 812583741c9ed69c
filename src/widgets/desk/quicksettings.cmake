# Quick controls: the desktop's look, sleep, microphone and windows, the actions, the strip row and page.
list(APPEND TESSARINE_DESK_SOURCES
  QuickControlBackends.h QuickControlBackends.cpp
  ThemeLooks.h ThemeLooks.cpp
  QuickControlActions.h QuickControlActions.cpp
  QuickSettingsMenuBarView.h QuickSettingsMenuBarView.cpp
  QuickSettingsWidgetView.h QuickSettingsWidgetView.cpp)
