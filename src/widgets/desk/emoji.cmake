# Emoji: the recents store, the catalogue and its search.
list(APPEND TESSARINE_DESK_SOURCES
  EmojiManager.h EmojiManager.cpp
  EmojiCatalogue.h EmojiCatalogue.cpp)
list(APPEND TESSARINE_DESK_LINKS tessarine_settings)
