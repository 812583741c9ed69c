# The desktop overlays and the feed notice's views (offscreen), and the overlays' windows on X11.
tessarine_test(tessarine_overlay_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DesktopClutterOverlayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopTintTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FeedNoticesViewsTest.cpp
  LINK tessarine_strip)

tessarine_test(tessarine_overlay_x11_tests X11
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DesktopOverlayWindowsTest.cpp
  LINK tessarine_strip)
target_link_libraries(tessarine_overlay_x11_tests PRIVATE xcb-randr)
