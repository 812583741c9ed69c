target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeSessionServices.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeSessionServices.cpp)
