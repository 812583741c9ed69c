list(APPEND TESSARINE_TEAM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SlackTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/SlackAPIClientTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackApplicationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackSettingsPageTest.cpp)
list(APPEND TESSARINE_TEAM_SECRET_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SlackSecretServiceTest.cpp)

# The quick-message popover's keyboard grab and dismissal under a real X server and window manager.
tessarine_test(tessarine_team_x11_tests X11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SlackTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/SlackPopoverX11Test.cpp
  LINK tessarine_widgets_team)
