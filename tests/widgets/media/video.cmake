# The browser video remote: page-answer decoding, the controller's probe and command policy against a
# recording browser double on a fake clock, brand marks, views (offscreen) and the DevTools endpoint
# checks.
tessarine_test(tessarine_video_tests
  SOURCES
    VideoFixture.h
    VideoPayloadTest.cpp
    VideoControllerTest.cpp
    VideoCommandsTest.cpp
    VideoBrandTest.cpp
    VideoViewsTest.cpp
    DevToolsEndpointTest.cpp
  LINK tessarine_widgets_media)

# Every page script in real tabs of a headless Chromium reached through its DevTools port, fixture
# pages served on loopback.
tessarine_test(tessarine_video_browser_tests
  SOURCES
    ChromiumSession.h ChromiumSession.cpp
    VideoBrowserTest.cpp
  LINK tessarine_widgets_media Qt6::WebSockets
  LABELS browser
  TIMEOUT 300)
