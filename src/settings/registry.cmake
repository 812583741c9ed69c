# Widget protocol and catalogue, focus groups, separators and spacing, preference migration, widget
# registration and the settings pages' controls.
list(APPEND TESSARINE_SETTINGS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/TessarineWidget.h
  ${CMAKE_CURRENT_SOURCE_DIR}/TessarineWidget.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetCatalogue.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetCatalogue.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetIconView.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetIconView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/tessarine_assets.qrc
  ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroup.h
  ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroupTempOverrides.h
  ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroupTempOverrides.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroupManager.h
  ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroupManager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SeparatorStyle.h
  ${CMAKE_CURRENT_SOURCE_DIR}/BarItem.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsManager.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsManager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Migration.h
  ${CMAKE_CURRENT_SOURCE_DIR}/Migration.cpp
  # What a widget folder registers at start, and the controls its settings page is built from.
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetRegistrar.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetRegistrar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetModule.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetModule.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PaletteRows.h
  ${CMAKE_CURRENT_SOURCE_DIR}/DesktopClutterSettings.h
  ${CMAKE_CURRENT_SOURCE_DIR}/PaletteRowBuilders.h
  ${CMAKE_CURRENT_SOURCE_DIR}/PaletteRowBuilders.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FormControls.h
  ${CMAKE_CURRENT_SOURCE_DIR}/FormControls.cpp
)
