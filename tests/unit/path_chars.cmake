# Paths of code page 936 split and joined by their characters, and listed
# names that do not fit their record. The same program runs again under
# Wine's ANSI code pages 1252 and 932 (the Unix locale of the process
# decides, docs/wine-code-pages.md): its results may not depend on them.
fb2k_add_gtest(path_chars_test PURE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/text/path_chars_test.cpp LIBS fb2k_host)
foreach(locale en_US ja_JP)
  add_test(NAME path_chars_test.${locale} COMMAND path_chars_test)
  set_tests_properties(path_chars_test.${locale} PROPERTIES
    ENVIRONMENT "LC_ALL=${locale}.UTF-8;LANG=${locale}.UTF-8;FB2K_X64_SESSION=3" TIMEOUT 300)
endforeach()
