# The main window's layout at each display scale (pure arithmetic).
fb2k_add_gtest(window_layout_test PURE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer/window/window_layout_test.cpp
  LIBS fb2k_installer)
