list(APPEND TESSARINE_TEAM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SlackSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/SlackAPIClient.h ${CMAKE_CURRENT_LIST_DIR}/SlackAPIClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackApplication.h ${CMAKE_CURRENT_LIST_DIR}/SlackApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackManager.h ${CMAKE_CURRENT_LIST_DIR}/SlackManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackPresenceStatusDot.h ${CMAKE_CURRENT_LIST_DIR}/SlackPresenceStatusDot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackMessageField.h ${CMAKE_CURRENT_LIST_DIR}/SlackMessageField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackMessageGlyph.h ${CMAKE_CURRENT_LIST_DIR}/SlackMessageGlyph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackQuickMessagePopoverContent.h ${CMAKE_CURRENT_LIST_DIR}/SlackQuickMessagePopoverContent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackMenuBarView.h ${CMAKE_CURRENT_LIST_DIR}/SlackMenuBarView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackConversationRow.h ${CMAKE_CURRENT_LIST_DIR}/SlackConversationRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackWidgetView.h ${CMAKE_CURRENT_LIST_DIR}/SlackWidgetView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlackSettingsPage.h ${CMAKE_CURRENT_LIST_DIR}/SlackSettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assets/slack_assets.qrc)
