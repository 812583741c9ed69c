# tessarine-fixture-app: a small windowed program for the workspace tests to launch, find and quit.
add_executable(tessarine-fixture-app ${CMAKE_CURRENT_LIST_DIR}/fixture-app/main.cpp)
target_compile_options(tessarine-fixture-app PRIVATE ${TESSARINE_WARNINGS})
target_link_libraries(tessarine-fixture-app PRIVATE Qt6::Widgets Qt6::DBus)
