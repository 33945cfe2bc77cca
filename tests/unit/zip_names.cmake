# Entry names as the extraction takes them: the name field, or the Unicode
# path field where it belongs to that name.
fb2k_add_gtest(zip_names_test PURE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_names_test.cpp LIBS fb2k_host minizip)
