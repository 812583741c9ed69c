target_sources(tessarine_testkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CaseTimeLimit.h ${CMAKE_CURRENT_LIST_DIR}/CaseTimeLimit.cpp)
