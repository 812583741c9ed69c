# A stand-in desktop portal serving the colour scheme, as a program of its own: the program tests
# start it on their private bus, and a person looking at the dark look starts it by hand.
add_executable(tessarine_fake_portal ${CMAKE_CURRENT_LIST_DIR}/FakeDesktopPortal.cpp)
target_compile_options(tessarine_fake_portal PRIVATE ${TESSARINE_WARNINGS})
target_link_libraries(tessarine_fake_portal PRIVATE Qt6::DBus)
set_target_properties(tessarine_fake_portal PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
