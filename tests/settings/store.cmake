# The widget settings store: every setting's row, strip settings and style, widget settings, secrets.
list(APPEND TESSARINE_SETTINGS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/StoreFixture.h
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsTableTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStoreStripTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStoreWidgetsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WidgetSettingsStoreSecretsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SettingDeclarationTest.cpp)
