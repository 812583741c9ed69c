# The camera mirror: the camera on Qt Multimedia and its strip item, popover and settings page.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
list(APPEND TESSARINE_MEDIA_SOURCES
  PrivacySettings.h PrivacySettings.cpp
  MirrorSettings.h
  MirrorCameraSession.h MirrorCameraSession.cpp
  MirrorPreviewView.h MirrorPreviewView.cpp
  MirrorPopoverContent.h MirrorPopoverContent.cpp
  MirrorMenuBarView.h MirrorMenuBarView.cpp
  MirrorWidgetView.h MirrorWidgetView.cpp)
list(APPEND TESSARINE_MEDIA_LINKS Qt6::Multimedia)
