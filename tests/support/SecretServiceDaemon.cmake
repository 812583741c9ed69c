target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceDaemon.h
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceDaemon.cpp)
target_link_libraries(tessarine_testkit PUBLIC Qt6::DBus ${CMAKE_DL_LIBS})
