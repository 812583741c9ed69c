# A stand-in for the desktop's keyring prompt (gcr's mock prompter, loaded at run time).
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StandInPrompter.h
  ${CMAKE_CURRENT_LIST_DIR}/StandInPrompter.cpp)
target_link_libraries(tessarine_testkit PUBLIC ${CMAKE_DL_LIBS})
