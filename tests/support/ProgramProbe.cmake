# ProgramProbe: times a running program's answers on its single-instance socket and samples its memory,
# for tests and benchmarks of the whole program under hostile input.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProgramProbe.h ${CMAKE_CURRENT_LIST_DIR}/ProgramProbe.cpp)
