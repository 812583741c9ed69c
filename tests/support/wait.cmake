# waitUntil: a bounded wait on a condition while the event loop runs.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WaitUntil.h ${CMAKE_CURRENT_LIST_DIR}/WaitUntil.cpp)
