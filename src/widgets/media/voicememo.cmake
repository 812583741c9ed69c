# Voice memos: the manager, its recorder and player on Qt Multimedia, and the views.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
list(APPEND TESSARINE_MEDIA_SOURCES
  VoiceMemoSettings.h
  VoiceMemoManager.h VoiceMemoManager.cpp VoiceMemoAudio.cpp
  VoiceMemoViews.h VoiceMemoViews.cpp
  VoiceMemoSettingsPage.h VoiceMemoSettingsPage.cpp)
list(APPEND TESSARINE_MEDIA_LINKS Qt6::Multimedia)
