cmake_policy(VERSION 3.25)

# Runs CheckLayers.cmake over the fixture tree, whose wrong includes are known, and fails unless the
# check fails with exactly these faults: each wrong include found, nothing allowed reported.
set(expected
  "src/extras: in no layer (add it to the layers in tests/layering/CheckLayers.cmake)"
  "src/askpass/main.cpp: includes \"platform/Clock.h\", but askpass/ and platform/ stand apart"
  "src/configure/Page.cpp: includes \"app/Shell.h\", but app/ is not below configure/"
  "src/configure/Page.cpp: includes \"widgets/media/Player.h\", but widget modules are reached only through their registration"
  "src/strip/StripItemChrome.cpp: includes \"widgets/files/DropTargetFlags.h\", but widget modules are reached only through their registration"
  "src/widgets/media/Player.cpp: includes \"widgets/files/DropTargetFlags.h\", but one widget module never includes another")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_CURRENT_LIST_DIR}/fixture/src -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed a tree with wrong includes:\n${out}${err}")
endif()
string(REPLACE "\n" ";" lines "${out}${err}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^src/")
    list(APPEND found "${line}")
  endif()
endforeach()
if(NOT found STREQUAL expected)
  list(JOIN expected "\n  " e)
  list(JOIN found "\n  " f)
  message(FATAL_ERROR "Expected faults:\n  ${e}\nReported:\n  ${f}")
endif()
message(STATUS "The check caught every wrong include of the fixture and nothing else")
