target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PulseAudioServer.h
  ${CMAKE_CURRENT_LIST_DIR}/PulseAudioServer.cpp)
