# The schemes' payload archives as built, and the code page 936 texts of the
# program and of every scheme.
fb2k_add_gtest(variant_archive_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/variant_archive_test.cpp
  LIBS ${FB2K_ZLIB})
foreach(name IN LISTS FB2K_VARIANTS)
  if(name)
    add_dependencies(variant_archive_test ${name}-payload)
  endif()
endforeach()
