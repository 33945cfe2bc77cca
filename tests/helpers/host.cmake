# The host services' start and end, run in processes of their own by
# tests/unit/host/process/program_test.cpp.
fb2k_add_helper(hostprobe SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostprobe.cpp LIBS fb2k_host)
