# Registers the end-to-end suite (a native program built by tools/, see
# tests/e2e/CMakeLists.txt) with this build's ctest: one ctest test per
# TEST()/TEST_F()/TEST_P() suite found in tests/e2e/*_test.cpp.
set(FB2K_E2E_DRIVER ${FB2K_HOST_TOOLS}/e2e/fb2k_e2e)
file(GLOB e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(source IN LISTS e2e_sources)
  file(STRINGS ${source} lines REGEX "^(TEST|TEST_F|TEST_P)\\(")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+).*" "\\2" suite "${line}")
    string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+).*" "\\3" test "${line}")
    if(line MATCHES "^TEST_P")
      set(filter "*${suite}.${test}*")
    else()
      set(filter "${suite}.${test}")
    endif()
    add_test(NAME e2e.${suite}.${test} COMMAND ${FB2K_E2E_DRIVER} --gtest_filter=${filter})
    set_tests_properties(e2e.${suite}.${test} PROPERTIES RESOURCE_LOCK desktop TIMEOUT 600)
  endforeach()
endforeach()
