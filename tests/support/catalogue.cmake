# The widget catalogue filled from the source tree's metadata files, before any test runs.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SourceCatalogue.h ${CMAKE_CURRENT_LIST_DIR}/SourceCatalogue.cpp)
target_link_libraries(tessarine_testkit PUBLIC tessarine_settings)
target_compile_definitions(tessarine_testkit PUBLIC TESSARINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src")
