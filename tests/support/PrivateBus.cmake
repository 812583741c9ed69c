target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PrivateBus.h
  ${CMAKE_CURRENT_LIST_DIR}/PrivateBus.cpp)
target_link_libraries(tessarine_testkit PUBLIC Qt6::DBus)
# The bus daemon a private session is run with (see run-dbus).
target_compile_definitions(tessarine_testkit PRIVATE
  TESSARINE_BUS_DAEMON="${CMAKE_CURRENT_LIST_DIR}/dbus-daemon-ending-with-parent")
