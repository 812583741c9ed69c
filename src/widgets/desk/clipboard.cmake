# Clipboard history: entries and their categories, image loading, the history manager.
list(APPEND TESSARINE_DESK_SOURCES
  ClipboardItem.h ClipboardItem.cpp
  ClipboardImageLoading.h ClipboardImageLoading.cpp
  ClipboardManager.h ClipboardManager.cpp)
list(APPEND TESSARINE_DESK_LINKS tessarine_settings)
