# The widget settings store: every persisted setting of the strip and the widgets.
list(APPEND TESSARINE_SETTINGS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/SettingsEnums.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SettingsNotifications.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SettingsColor.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SettingsColor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsTable.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsTable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStore.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStore+Strip.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStore+Trackers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStore+Services.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SettingDeclaration.h
  ${CMAKE_CURRENT_SOURCE_DIR}/DeclaredSettings.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SettingDeclaration.cpp
)
