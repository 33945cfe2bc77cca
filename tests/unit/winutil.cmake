# Process, window and instance utilities (winutil/). The routines that need
# no other process apart; the rest start real processes and windows.
fb2k_add_gtest(winutil_pure_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/winutil_pure_test.cpp
  LIBS fb2k_winutil)
fb2k_add_gtest(winutil_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/winutil_process_test.cpp
  LIBS fb2k_winutil)
fb2k_add_gtest(winutil_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/winutil_window_test.cpp
  LIBS fb2k_winutil)
fb2k_add_gtest(winutil_instance_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/winutil_instance_test.cpp
  LIBS fb2k_winutil)
