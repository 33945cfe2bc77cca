# The Windows programs that the end-to-end suite starts beside the shipped
# installers, built for both targets into <build>/tests/helpers: the stand-in
# player and the probe that reads windows.
add_custom_target(fb2k_e2e_programs)
function(fb2k_add_e2e_program name)
  cmake_parse_arguments(P "GUI" "" "LIBS" ${ARGN})
  set(source ${CMAKE_SOURCE_DIR}/tests/helpers/${name}.cpp)
  if(P_GUI)
    add_executable(${name} WIN32 ${source})
  else()
    add_executable(${name} ${source})
  endif()
  target_link_libraries(${name} PRIVATE fb2k_flags ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)
  add_dependencies(fb2k_e2e_programs ${name})
endfunction()
fb2k_add_e2e_program(fakeplayer GUI)
# The stand-in with the version information of the player's 1.x and 2.x
# series (the plain one has none).
foreach(version 1.6.16.0 2.24.1.0)
  string(REGEX MATCH "^[0-9]+" major ${version})
  string(REPLACE "." "," FB2K_PLAYER_VERSION_COMMAS ${version})
  set(FB2K_PLAYER_VERSION ${version})
  set(rc ${CMAKE_BINARY_DIR}/tests/helpers/fakeplayer-v${major}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/tests/helpers/fakeplayer_version.rc.in ${rc} @ONLY)
  add_executable(fakeplayer-v${major} WIN32 ${CMAKE_SOURCE_DIR}/tests/helpers/fakeplayer.cpp ${rc})
  target_link_libraries(fakeplayer-v${major} PRIVATE fb2k_flags)
  set_target_properties(fakeplayer-v${major} PROPERTIES
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)
  add_dependencies(fb2k_e2e_programs fakeplayer-v${major})
endforeach()
fb2k_add_e2e_program(probe LIBS shell32 gdi32 advapi32)
fb2k_add_e2e_program(swapfile)
# The DLL that the planting test puts beside an installer under Windows' names.
add_library(planted SHARED ${CMAKE_SOURCE_DIR}/tests/helpers/planted.cpp)
target_link_libraries(planted PRIVATE fb2k_flags)
set_target_properties(planted PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)
target_link_options(planted PRIVATE -static)
add_dependencies(fb2k_e2e_programs planted)
