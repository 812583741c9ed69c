# Emoji: the recents store, the catalogue and its search, the strip item, gallery and main view.
list(APPEND TESSARINE_DESK_SOURCES
  EmojiManager.h EmojiManager.cpp
  EmojiCatalogue.h EmojiCatalogue.cpp
  EmojiGrid.h EmojiGrid.cpp
  EmojiGalleryPopover.h EmojiGalleryPopover.cpp
  EmojiIconButton.h EmojiIconButton.cpp
  EmojiMenuBarView.h EmojiMenuBarView.cpp
  EmojiWidgetView.h EmojiWidgetView.cpp
  EmojiSettings.h
  EmojiSettingsPage.h EmojiSettingsPage.cpp)
