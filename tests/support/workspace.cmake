# FakeWorkspace: installed and running applications as a test sets them, with every action recorded.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeWorkspace.h ${CMAKE_CURRENT_LIST_DIR}/FakeWorkspace.cpp)
