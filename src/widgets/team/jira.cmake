list(APPEND TESSARINE_TEAM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/JiraSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/JiraRecords.h ${CMAKE_CURRENT_LIST_DIR}/JiraRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraRESTClient.h ${CMAKE_CURRENT_LIST_DIR}/JiraRESTClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraBoardRules.h ${CMAKE_CURRENT_LIST_DIR}/JiraBoardRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraManager.h ${CMAKE_CURRENT_LIST_DIR}/JiraManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraManager+Moves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraViewStyle.h ${CMAKE_CURRENT_LIST_DIR}/JiraViewStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraLabel.h ${CMAKE_CURRENT_LIST_DIR}/JiraLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraDivider.h ${CMAKE_CURRENT_LIST_DIR}/JiraDivider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraPlainButton.h ${CMAKE_CURRENT_LIST_DIR}/JiraPlainButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraProgressIndicator.h ${CMAKE_CURRENT_LIST_DIR}/JiraProgressIndicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraLabelButton.h ${CMAKE_CURRENT_LIST_DIR}/JiraLabelButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraFittingScrollArea.h ${CMAKE_CURRENT_LIST_DIR}/JiraFittingScrollArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraTaskKanbanColumnView.h ${CMAKE_CURRENT_LIST_DIR}/JiraTaskKanbanColumnView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraTaskListPopoverContent.h ${CMAKE_CURRENT_LIST_DIR}/JiraTaskListPopoverContent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraForwardTransitionsPopoverContent.h ${CMAKE_CURRENT_LIST_DIR}/JiraForwardTransitionsPopoverContent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraForwardControlBase.h ${CMAKE_CURRENT_LIST_DIR}/JiraForwardControlBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraForwardControl.h ${CMAKE_CURRENT_LIST_DIR}/JiraForwardControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraMenuBarForwardControl.h ${CMAKE_CURRENT_LIST_DIR}/JiraMenuBarForwardControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraMenuBarView.h ${CMAKE_CURRENT_LIST_DIR}/JiraMenuBarView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraBoardCard.h ${CMAKE_CURRENT_LIST_DIR}/JiraBoardCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraBoardDropArea.h ${CMAKE_CURRENT_LIST_DIR}/JiraBoardDropArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraWidgetView.h ${CMAKE_CURRENT_LIST_DIR}/JiraWidgetView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JiraSettingsPage.h ${CMAKE_CURRENT_LIST_DIR}/JiraSettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assets/jira_assets.qrc)
