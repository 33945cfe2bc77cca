#!/bin/sh
# The build's way to run one of its 64-bit Windows programs (the maker's
# twin, which stamps the installers): wine64 in a prefix of the build's own,
# made on first use, with code page 936 so that file names read as on a
# Chinese Windows, and without a display (the programs report to stdout).
#   run-windows-tool.sh <prefix> <program.exe> [args...]
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
unset DISPLAY
mkdir -p "$prefix"
# Parallel build steps share the prefix; the first one makes it.
(
  flock 9
  [ -f "$prefix/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
) 9>"$prefix.lock"
exec /usr/lib/wine/wine64 "$@"
