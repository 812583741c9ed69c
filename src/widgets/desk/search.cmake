# Web search and maps: the history stores, the address rules and browser opening, the field, the views.
list(APPEND TESSARINE_DESK_SOURCES
  SearchHistory.h SearchHistory.cpp
  SearchTargets.h SearchTargets.cpp
  SearchFieldWithSuggestions.h SearchFieldWithSuggestions.cpp
  SearchSettings.h
  SearchWidgetViews.h SearchWidgetViews.cpp
  SearchSettingsPage.h SearchSettingsPage.cpp)
