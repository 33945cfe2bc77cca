#!/usr/bin/env bash
# Builds everything with the tests, then runs the whole suite under Wine on
# private Xvfb displays, in fresh prefixes: the unit tests and the end-to-end
# suite on the 64-bit twins (wine64), and the end-to-end suite on the shipped
# 32-bit installers (32-bit Wine under qemu-i386, docs/x32-chain.md) in
# 32-bit prefixes and beside a 64-bit player; the end-to-end tests in lanes
# side by side, each lane a prefix of its own. One ctest run counts them all;
# the last lines are its summary, followed by the test programs and probes
# that Wine failed to start and that were started again (tests/wine-run.sh,
# ProbeText in tests/e2e/e2e_support.cpp), if any;
# the exit code is ctest's.
#   FB2K_X32=0 scripts/test.sh ...   leaves the 32-bit side out (its tests
#                                    are then reported as not run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
x32="${FB2K_X32:-1}"
# ctest's slots: one for each lane of end-to-end tests, that is each
# prefix's lock (two 64-bit, two 32-bit; tests/e2e/register.cmake). The
# machine mostly waits for Wine and its windows, so more slots than cores.
jobs=2
if [ "$x32" = 1 ]; then jobs=4; fi

if [ -z "${FB2K_X32_NAMESPACE:-}" ]; then
  "$root/scripts/build.sh" --tests --no-demo
  if [ "$x32" = 1 ]; then
    # The rest runs where the kernel hands Wine's 32-bit loader to qemu.
    exec "$root/scripts/lib/x32-namespace.sh" "$0" "$@"
  fi
fi

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
# shellcheck source=lib/x32-session.sh
. "$root/scripts/lib/x32-session.sh"
trap wine_session_stop EXIT
unset FB2K_I686_PREFIX FB2K_I686_DISPLAY FB2K_I686_PREFIX_2 FB2K_I686_DISPLAY_2 FB2K_I686_SESSION
unset FB2K_X64_PREFIX_2 FB2K_X64_DISPLAY_2 FB2K_X64_SESSION FB2K_WOW64
if [ "$x32" = 1 ]; then
  x32_chain_env
  echo "starting fresh Wine prefixes (two 64-bit with their 32-bit halves; two 32-bit) and private displays"
  export FB2K_WOW64=1
else
  echo "starting fresh Wine prefixes and private displays (two 64-bit only)"
fi
export FB2K_ROOT=$root FB2K_BUILD=$build
export FB2K_DIST="${FB2K_DIST:-$root/dist}"
restarts="$build/wine-run-restarts.log"
rm -f "$restarts"
started=$SECONDS
wine_env
# A second 64-bit prefix and two 32-bit ones, so that the end-to-end tests
# run in lanes side by side, each lane a prefix on a display of its own
# (tests/e2e/register.cmake says which tests run in which). They are made
# while the first 64-bit one is.
rm -rf "$build/wineprefix-2"
mkdir -p "$build/wineprefix-2"
FB2K_KEEP_DISPLAY="" wine_prefix_begin "$WINE64" "$build/wineprefix-2"
if [ "$x32" = 1 ]; then
  FB2K_KEEP_DISPLAY="" x32_prefixes_begin fresh "$build/wineprefix-i686" "$build/wineprefix-i686-2"
fi
wine_session_start "$build/wineprefix" fresh
# A hidden stand-in is the desktop's shell for the whole run: the installers
# start the player they closed as they would on a Windows desktop, and the
# prefix's desktop process stays open. (The 32-bit prefixes get one for each
# end-to-end test instead, tests/e2e/e2e_main.cpp.) Without a program
# that lasts, that process ends whenever no program runs and is started again
# by the next test program, whose output pipe it then holds: ctest waits for
# it as well (seen: 20 to 30 s more for each test that ran after the
# end-to-end tests, and boxes read before they were filled).
shell="$build/x86_64/tests/helpers/fakeplayer.exe"
wine_desktop_shell_start wine_run "$build/wineprefix" "$shell"
echo "  64-bit prefix: $((SECONDS - started)) s"
wine_prefixes_wait
WINEPREFIX=${WINE_BEGUN_PREFIXES[0]} DISPLAY=${WINE_BEGUN_DISPLAYS[0]} \
  wine_desktop_shell_start wine_run "${WINE_BEGUN_PREFIXES[0]}" "$shell"
export FB2K_X64_PREFIX_2=${WINE_BEGUN_PREFIXES[0]} FB2K_X64_DISPLAY_2=${WINE_BEGUN_DISPLAYS[0]}
if [ "$x32" = 1 ]; then
  export FB2K_I686_PREFIX=${X32_PREFIXES[0]} FB2K_I686_DISPLAY=${X32_DISPLAYS[0]}
  export FB2K_I686_PREFIX_2=${X32_PREFIXES[1]} FB2K_I686_DISPLAY_2=${X32_DISPLAYS[1]}
fi
echo "  the other prefixes (a 64-bit one${FB2K_I686_PREFIX:+, two 32-bit}), made beside it: $((SECONDS - started)) s"

set +e
ctest --test-dir "$build/x86_64" --output-on-failure -j "${FB2K_TEST_JOBS:-$jobs}" "$@"
rc=$?
set -e
if [ -s "$restarts" ]; then
  echo "Programs that Wine failed to start or that ended, started again (test programs, e2e probes, the desktop shell):"
  sed 's/^/  /' "$restarts"
fi
exit $rc
