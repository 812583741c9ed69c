# The browser video remote: page scripts, brand marks and views (its controller is listed above).
list(APPEND TESSARINE_MEDIA_SOURCES
  VideoSettings.h
  VideoPageScripts.h VideoPageScripts.cpp
  VideoStreamingServiceBrand.h VideoStreamingServiceBrand.cpp
  VideoViewParts.h VideoViewParts.cpp
  VideoMenuBarView.h VideoMenuBarView.cpp
  VideoSymbolButton.h VideoSymbolButton.cpp
  VideoWidgetView.h VideoWidgetView.cpp
  VideoSettingsPage.h VideoSettingsPage.cpp)
list(APPEND TESSARINE_MEDIA_LINKS tessarine_platform_browser)
