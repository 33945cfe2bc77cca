#!/usr/bin/env bash
# Builds everything with the tests, then runs the whole suite under Wine on
# private Xvfb displays, in fresh prefixes: the unit tests and the end-to-end
# suite on the 64-bit twins (wine64), and the end-to-end suite on the shipped
# 32-bit installers (32-bit Wine under qemu-i386, docs/x32-chain.md) in
# two 32-bit prefixes side by side and beside a 64-bit player. One ctest run
# counts them all;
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
# ctest's slots: one for each lane of end-to-end tests (the 64-bit prefix's
# lock, the two 32-bit prefixes' locks; tests/e2e/register.cmake) and one
# for the tests that hold none. The machine mostly waits for Wine and its
# windows, so more slots than cores.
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
unset FB2K_I686_PREFIX FB2K_I686_DISPLAY FB2K_I686_PREFIX_2 FB2K_I686_DISPLAY_2 FB2K_I686_SESSION FB2K_WOW64
if [ "$x32" = 1 ]; then
  x32_chain_env
  echo "starting fresh Wine prefixes (64-bit with its 32-bit half; two 32-bit) and private displays"
  export FB2K_WOW64=1
else
  echo "starting a fresh Wine prefix and a private display (64-bit only)"
fi
export FB2K_ROOT=$root FB2K_BUILD=$build
export FB2K_DIST="${FB2K_DIST:-$root/dist}"
restarts="$build/wine-run-restarts.log"
rm -f "$restarts"
started=$SECONDS
if [ "$x32" = 1 ]; then
  # Two 32-bit prefixes, so that the emulated tests, the longest, run in two
  # lanes (tests/e2e/register.cmake says which tests run in the second),
  # each on a display of its own beside the 64-bit tests. They are made
  # while the 64-bit one is.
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
wine_desktop_shell_start wine_run "$build/wineprefix" "$build/x86_64/tests/helpers/fakeplayer.exe"
echo "  64-bit prefix: $((SECONDS - started)) s"
if [ "$x32" = 1 ]; then
  x32_prefixes_wait
  echo "  32-bit prefixes (two, made beside the 64-bit one): $((SECONDS - started)) s"
  export FB2K_I686_PREFIX=${X32_PREFIXES[0]} FB2K_I686_DISPLAY=${X32_DISPLAYS[0]}
  export FB2K_I686_PREFIX_2=${X32_PREFIXES[1]} FB2K_I686_DISPLAY_2=${X32_DISPLAYS[1]}
fi

set +e
ctest --test-dir "$build/x86_64" --output-on-failure -j "${FB2K_TEST_JOBS:-$jobs}" "$@"
rc=$?
set -e
if [ -s "$restarts" ]; then
  echo "Programs that Wine failed to start or that ended, started again (test programs, e2e probes, the desktop shell):"
  sed 's/^/  /' "$restarts"
fi
exit $rc
