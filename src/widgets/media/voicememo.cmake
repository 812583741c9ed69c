# Voice memos: the manager, its recorder on GStreamer and player on Qt Multimedia, and the views.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
list(APPEND TESSARINE_MEDIA_SOURCES
  VoiceMemoSettings.h
  VoiceMemoManager.h VoiceMemoManager.cpp VoiceMemoAudio.cpp VoiceMemoFile.h VoiceMemoFile.cpp
  VoiceMemoRow.h VoiceMemoRow.cpp
  VoiceMemoWidgetView.h VoiceMemoWidgetView.cpp
  VoiceMemoMenuBarView.h VoiceMemoMenuBarView.cpp
  VoiceMemoSettingsPage.h VoiceMemoSettingsPage.cpp)
# Recordings run on a GStreamer pipeline of their own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESSARINE_GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)
list(APPEND TESSARINE_MEDIA_LINKS Qt6::Multimedia PkgConfig::TESSARINE_GSTREAMER)
