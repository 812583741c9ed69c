# Widget catalogue and icons, focus groups, separator settings, preference migration, registration.
list(APPEND TESSARINE_SETTINGS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetCatalogueTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetIconViewTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroupManagerTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsManagerTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MigrationTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetRegistrarTest.cpp)
