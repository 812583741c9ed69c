target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GitHttpServer.h
  ${CMAKE_CURRENT_LIST_DIR}/GitHttpServer.cpp)
