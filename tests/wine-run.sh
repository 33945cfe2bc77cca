#!/bin/sh
# ctest's emulator for the Windows test programs: wine64 in the prefix and on
# the display that scripts/test.sh prepared, without root's file-access
# override so that read-only files behave as on Windows.
exec setpriv --bounding-set=-dac_override,-dac_read_search /usr/lib/wine/wine64 "$@"
