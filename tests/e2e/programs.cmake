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
fb2k_add_e2e_program(probe LIBS shell32 gdi32)
