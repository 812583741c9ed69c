# X11Session: a private X server (Xvfb + openbox) and read-back helpers for tests of the x11 layer.
# FakeWindowSystem: the window system as a test sets it, for the strip's logic without a display.
target_sources(tessarine_testkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/X11Session.h ${CMAKE_CURRENT_LIST_DIR}/X11Session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeWindowSystem.h ${CMAKE_CURRENT_LIST_DIR}/FakeWindowSystem.cpp)
