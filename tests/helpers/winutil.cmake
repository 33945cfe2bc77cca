# Helpers of the winutil tests.
fb2k_add_helper(guardprobe GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/guardprobe.cpp LIBS fb2k_winutil)
