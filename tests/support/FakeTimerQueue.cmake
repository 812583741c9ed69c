target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeTimerQueue.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeTimerQueue.cpp)
