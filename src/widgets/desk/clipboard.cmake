# Clipboard history: entries and their categories, image loading, the history manager and its views.
list(APPEND TESSARINE_DESK_SOURCES
  ClipboardItem.h ClipboardItem.cpp
  ClipboardImageLoading.h ClipboardImageLoading.cpp
  ClipboardManager.h ClipboardManager.cpp
  ClipboardEntryRow.h ClipboardEntryRow.cpp
  ClipboardPopoverContent.h ClipboardPopoverContent.cpp
  ClipboardIconButton.h ClipboardIconButton.cpp
  ClipboardMenuBarView.h ClipboardMenuBarView.cpp
  ClipboardWidgetView.h ClipboardWidgetView.cpp
  ClipboardSettings.h
  ClipboardSettingsPage.h ClipboardSettingsPage.cpp)
