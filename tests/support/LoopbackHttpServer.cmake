target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttpServer.h
  ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttpServer.cpp)
target_link_libraries(tessarine_testkit PUBLIC Qt6::Network)
