list(APPEND TESSARINE_TEAM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GoogleTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/GoogleOAuthTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleRESTClientTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceManagerTest.cpp)
list(APPEND TESSARINE_TEAM_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoogleViewsTest.cpp)
list(APPEND TESSARINE_TEAM_SECRET_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoogleSecretServiceTest.cpp)
tessarine_test(tessarine_team_browser_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoogleBrowserTabsTest.cpp
  LINK tessarine_widgets_team
  LABELS browser)
