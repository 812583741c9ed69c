target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PrivateBus.h
  ${CMAKE_CURRENT_LIST_DIR}/PrivateBus.cpp)
target_link_libraries(tessarine_testkit PUBLIC Qt6::DBus)
