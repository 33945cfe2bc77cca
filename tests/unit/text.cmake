# The text services of host/text/text.h: one table of cases per operation.
fb2k_add_gtest(text_test PURE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/text/text_test.cpp LIBS fb2k_host)
# The conversions between texts and UTF-16 at the boundary to Windows.
fb2k_add_gtest(wide_text_test PURE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/text/wide_text_test.cpp LIBS fb2k_host)
