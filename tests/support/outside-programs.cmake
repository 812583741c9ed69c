# Outside programs end with the test program that started them, however it ends; what a test leaves
# running fails its program, named.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OutsidePrograms.h ${CMAKE_CURRENT_LIST_DIR}/OutsidePrograms.cpp)
# The tessarine program the program tests start: this build's, or the one scripts/test names.
target_sources(tessarine_testkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgramUnderTest.h)
# The kit's own check of that: test programs and launchers that end every way a runner sees.
tessarine_test(tessarine_testkit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OutsideProgramsTest.cpp TIMEOUT 300)
target_compile_definitions(tessarine_testkit_tests PRIVATE TESSARINE_TEST_SUPPORT_DIR="${CMAKE_CURRENT_LIST_DIR}")
