# The shared test support itself (tests/support): scratch folders, folders
# made along paths with double-byte characters, removal that never follows
# links. Folders and Unix links only; no windows or processes.
fb2k_add_gtest(support_test PURE SOURCES ${CMAKE_CURRENT_LIST_DIR}/support_test.cpp)
