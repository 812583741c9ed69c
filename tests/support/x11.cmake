# X11Session: a private X server (Xvfb + openbox) and read-back helpers for tests of the x11 layer.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/X11Session.h ${CMAKE_CURRENT_LIST_DIR}/X11Session.cpp)
