# Widget catalogue and icons, focus groups, separator settings, preference migration, registration.
tessarine_test(tessarine_settings_registry_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/WidgetCatalogueTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WidgetIconViewTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/FocusGroupManagerTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsManagerTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MigrationTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WidgetRegistrarTest.cpp
  LINK tessarine_settings)
