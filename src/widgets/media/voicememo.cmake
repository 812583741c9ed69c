# Voice memos: the manager, its recorder and player on Qt Multimedia, and the views.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
list(APPEND TESSARINE_MEDIA_SOURCES
  VoiceMemoSettings.h
  VoiceMemoManager.h VoiceMemoManager.cpp VoiceMemoAudio.cpp
  VoiceMemoRow.h VoiceMemoRow.cpp
  VoiceMemoWidgetView.h VoiceMemoWidgetView.cpp
  VoiceMemoMenuBarView.h VoiceMemoMenuBarView.cpp
  VoiceMemoSettingsPage.h VoiceMemoSettingsPage.cpp)
list(APPEND TESSARINE_MEDIA_LINKS Qt6::Multimedia)
