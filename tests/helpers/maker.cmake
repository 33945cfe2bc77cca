# Build-time helper of the tests: gives an installer another payload archive
# (and that archive's digest), for the installer whose archive is damaged.
fb2k_add_helper(replace_payload SOURCES ${CMAKE_CURRENT_LIST_DIR}/replace_payload.cpp LIBS fb2k_maker)
