# The desktop overlays and the feed notice's views, which the program shell starts and registers.
target_sources(tessarine_strip PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DesktopLayerPanel.h ${CMAKE_CURRENT_LIST_DIR}/DesktopLayerPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopTint.h ${CMAKE_CURRENT_LIST_DIR}/DesktopTint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopClutterWallpaper.h ${CMAKE_CURRENT_LIST_DIR}/DesktopClutterWallpaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopClutterOverlay.h ${CMAKE_CURRENT_LIST_DIR}/DesktopClutterOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedNoticesViews.h ${CMAKE_CURRENT_LIST_DIR}/FeedNoticesViews.cpp)
target_link_libraries(tessarine_strip PUBLIC tessarine_widgets_trackers tessarine_widgets_desk)
