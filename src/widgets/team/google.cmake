list(APPEND TESSARINE_TEAM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceRecords.h ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleOAuth.h ${CMAKE_CURRENT_LIST_DIR}/GoogleOAuth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleRESTClient.h ${CMAKE_CURRENT_LIST_DIR}/GoogleRESTClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceManager.h ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GooglePageOpener.h ${CMAKE_CURRENT_LIST_DIR}/GooglePageOpener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspacePopoverContent.h ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspacePopoverContent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleTasksTicker.h ${CMAKE_CURRENT_LIST_DIR}/GoogleTasksTicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleMenuBarView.h ${CMAKE_CURRENT_LIST_DIR}/GoogleMenuBarView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceWidgetView.h ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceWidgetView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceSettingsPage.h ${CMAKE_CURRENT_LIST_DIR}/GoogleWorkspaceSettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assets/google_assets.qrc)
