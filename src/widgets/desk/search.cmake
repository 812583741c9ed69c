# Web search and maps: the history stores, the address rules and browser opening, the field, the views.
list(APPEND TESSARINE_DESK_SOURCES
  SearchHistory.h SearchHistory.cpp
  SearchTargets.h SearchTargets.cpp
  SearchSuggestionRow.h SearchSuggestionRow.cpp
  SearchFieldWithSuggestions.h SearchFieldWithSuggestions.cpp
  WebSearchFieldWithSuggestions.h WebSearchFieldWithSuggestions.cpp
  MapsFieldWithSuggestions.h MapsFieldWithSuggestions.cpp
  SearchSettings.h
  SearchWidgetViews.h SearchWidgetViews.cpp
  SearchWidgetView.h SearchWidgetView.cpp
  SearchMenuBarView.h SearchMenuBarView.cpp
  SearchSettingsPage.h SearchSettingsPage.cpp)
