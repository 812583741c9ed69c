# Web search and maps: the history stores, the address rules and browser opening, the field, the views;
# and the registration of these and the quick controls.
list(APPEND TESSARINE_DESK_SOURCES
  SearchHistory.h SearchHistory.cpp
  SearchTargets.h SearchTargets.cpp
  SearchFieldWithSuggestions.h SearchFieldWithSuggestions.cpp
  SearchWidgetViews.h SearchWidgetViews.cpp
  SearchAndControlsWidgets.h SearchAndControlsWidgets.cpp)
