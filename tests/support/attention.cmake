# Doubles for the sound player, the activator and the modal alert.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeAttention.h ${CMAKE_CURRENT_LIST_DIR}/FakeAttention.cpp)
