# The ZIP extraction of host/: its parts, ExtractZip on fixture archives made
# with minizip's writer (damaged and unsafe ones by byte patches) and on the
# shipped payloads, the progress event, and mutated archives.
add_library(zip_test_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_fixture.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_mutations.cpp)
target_include_directories(zip_test_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR}/host/zip)
target_link_libraries(zip_test_fixture PUBLIC fb2k_flags fb2k_host minizip fb2k_test_support)

fb2k_add_gtest(zip_test PURE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_parts_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_extract_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_refusal_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_progress_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_flush_test.cpp
  LIBS fb2k_host zip_test_fixture)
fb2k_add_gtest(zip_robustness_test PURE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/zip/zip_robustness_test.cpp
  LIBS zip_test_fixture)
foreach(name IN LISTS FB2K_VARIANTS)
  if(name)
    add_dependencies(zip_test ${name}-payload)
    add_dependencies(zip_robustness_test ${name}-payload)
  endif()
endforeach()
