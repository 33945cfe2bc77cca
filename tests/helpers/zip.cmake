# Programs of scripts/zip-robustness.sh and scripts/bench-zip.sh: many mutated
# archives through ExtractZip with the counts printed, and ExtractZip timed on
# one archive.
fb2k_add_helper(zip_robustness SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_robustness.cpp
                LIBS zip_test_fixture)
target_include_directories(zip_robustness PRIVATE ${CMAKE_BINARY_DIR}/tests/generated)
fb2k_add_helper(zip_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_bench.cpp LIBS fb2k_host)
