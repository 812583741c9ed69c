target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeCalendarSource.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeCalendarSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalZoneGuard.h)
