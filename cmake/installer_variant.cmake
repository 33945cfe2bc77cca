# fb2k_add_installer(<name> <folder> <output dir>): builds <name>-installer.exe
# from the common installer code and the scheme in <folder>:
#   scheme.txt        the scheme's name (UTF-8, one line)
#   description.txt   the text of the window's description box (UTF-8)
#   payload.list      entries, order and methods of the archive (see zippack)
#   configuration/    the files that the archive carries
# The archive is packed at build time into <build>/variants/<name>/configuration.zip,
# and its SHA-256 digest goes into the executable beside it.

# A C string literal of UTF-8 text; line breaks become CR LF.
function(fb2k_c_literal text out)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\r\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(fb2k_read_variant dir scheme_out description_out)
  file(READ ${dir}/scheme.txt scheme)
  string(STRIP "${scheme}" scheme)
  file(READ ${dir}/description.txt description)
  # The file's own final line break is not part of the text.
  string(REGEX REPLACE "\r?\n$" "" description "${description}")
  set(${scheme_out} "${scheme}" PARENT_SCOPE)
  set(${description_out} "${description}" PARENT_SCOPE)
endfunction()

# DAMAGE <mode> <name> (tests only): the archive's entry <name> is spoiled
# after packing by the tests' zipdamage tool (modes: see zipdamage.cpp), so
# that installing fails. The payload's digest is taken from the spoiled
# archive, as for an archive that was bad when it was built; with
# DAMAGE_AFTER_DIGEST it is taken before, as for a payload spoiled later.
function(fb2k_add_installer name dir outdir)
  cmake_parse_arguments(V "DAMAGE_AFTER_DIGEST" "" "DAMAGE" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${name})
  fb2k_read_variant(${dir} scheme description)
  fb2k_c_literal("${scheme}" FB2K_SCHEME_LITERAL)
  fb2k_c_literal("${description}" FB2K_DESCRIPTION_LITERAL)
  set(FB2K_SCHEME_TEXT "${scheme}")
  set(FB2K_EXE_NAME "${name}-installer.exe")
  set(FB2K_PAYLOAD_PATH "${gen}/configuration.zip")
  set(FB2K_DIGEST_RC "${gen}/payload_digest.rc")
  set(FB2K_ICON_PATH "${CMAKE_SOURCE_DIR}/installer/installer.ico")
  set(FB2K_MANIFEST_PATH "${CMAKE_SOURCE_DIR}/installer/installer.manifest")
  configure_file(${CMAKE_SOURCE_DIR}/installer/variant_data.cpp.in ${gen}/variant_data.cpp @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/installer/installer.rc.in ${gen}/installer.rc @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${dir}/scheme.txt ${dir}/description.txt)

  file(GLOB_RECURSE payload_files CONFIGURE_DEPENDS ${dir}/configuration/*)
  set(list_arg)
  set(list_file)
  if(EXISTS ${dir}/payload.list)
    set(list_arg --list ${dir}/payload.list)
    set(list_file ${dir}/payload.list)
  endif()
  set(digest_command COMMAND ${CMAKE_COMMAND} -DPAYLOAD=${gen}/configuration.zip
                     -DOUT=${FB2K_DIGEST_RC} -P ${CMAKE_SOURCE_DIR}/cmake/payload_digest.cmake)
  set(damage_command)
  if(V_DAMAGE)
    list(GET V_DAMAGE 0 mode)
    list(GET V_DAMAGE 1 entry)
    set(damage_command COMMAND ${FB2K_HOST_TOOLS}/e2e/zipdamage ${gen}/configuration.zip
                       ${gen}/configuration.zip "configuration/${entry}" ${mode})
  endif()
  if(V_DAMAGE_AFTER_DIGEST)
    set(steps ${digest_command} ${damage_command})
  else()
    set(steps ${damage_command} ${digest_command})
  endif()
  add_custom_command(
    OUTPUT ${gen}/configuration.zip ${FB2K_DIGEST_RC}
    COMMAND ${FB2K_ZIPPACK} ${list_arg} --root ${dir} --out ${gen}/configuration.zip
    ${steps}
    DEPENDS ${FB2K_ZIPPACK} ${payload_files} ${list_file}
            ${CMAKE_SOURCE_DIR}/cmake/payload_digest.cmake
    COMMENT "Packing the ${name} configuration archive"
    VERBATIM)
  add_custom_target(${name}-payload DEPENDS ${gen}/configuration.zip)

  add_executable(${name}-installer WIN32
    ${CMAKE_SOURCE_DIR}/installer/main.cpp
    ${gen}/variant_data.cpp
    ${gen}/installer.rc)
  add_dependencies(${name}-installer ${name}-payload)
  set_source_files_properties(${gen}/installer.rc PROPERTIES
    OBJECT_DEPENDS
    "${gen}/configuration.zip;${FB2K_DIGEST_RC};${FB2K_ICON_PATH};${FB2K_MANIFEST_PATH}")
  target_link_libraries(${name}-installer PRIVATE fb2k_installer)
  list(GET FB2K_WINDOWS_FLOOR 0 floor_major)
  list(GET FB2K_WINDOWS_FLOOR 1 floor_minor)
  target_link_options(${name}-installer PRIVATE
    -static -s -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,--major-os-version,${floor_major},--minor-os-version,${floor_minor}
    -Wl,--major-subsystem-version,${floor_major},--minor-subsystem-version,${floor_minor})
  # Its own entry instead of the C runtime's start-up code (installer/main.cpp).
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(entry _InstallerStart@0)
  else()
    set(entry InstallerStart)
  endif()
  target_link_options(${name}-installer PRIVATE
    -nostartfiles -Wl,--entry=${entry} -Wl,--disable-auto-import)
  set_target_properties(${name}-installer PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${outdir}
    FB2K_PAYLOAD ${gen}/configuration.zip
    FB2K_SCHEME "${scheme}")
endfunction()
