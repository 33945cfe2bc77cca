# cmake -DPAYLOAD=<archive> -DOUT=<file.rc> -P payload_digest.cmake
# Writes the resource RCDATA "PAYLOAD_SHA256": the 32 bytes of the archive's
# SHA-256 digest, as sixteen little-endian 16-bit words (the resource
# compiler's unit for numbers in RCDATA).
file(SHA256 "${PAYLOAD}" digest)
set(words "")
foreach(at RANGE 0 62 4)
  string(SUBSTRING "${digest}" ${at} 2 low)
  math(EXPR next "${at} + 2")
  string(SUBSTRING "${digest}" ${next} 2 high)
  list(APPEND words "0x${high}${low}")
endforeach()
list(JOIN words ", " words)
set(text "PAYLOAD_SHA256 RCDATA\nBEGIN\n  ${words}\nEND\n")
# Unchanged content keeps the file's time, so nothing downstream rebuilds.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
