#!/usr/bin/env bash
# Builds everything with the tests (and meanwhile makes fresh Wine prefixes),
# then runs the whole suite under Wine on private Xvfb displays, in the
# prefixes: the unit tests and the end-to-end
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
#   FB2K_WINEBOOT_HANG=i686 scripts/test.sh ...
#                                    makes the first wineboot of each 32-bit
#                                    prefix hang, so that the watch ends it and
#                                    makes the prefix again (lib/wine-session.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
x32="${FB2K_X32:-1}"
# ctest's slots: one for each lane of tests (the two 64-bit prefixes' locks,
# the two 32-bit prefixes' locks; tests/CMakeLists.txt,
# tests/e2e/register.cmake) and one for the tests that hold none. The
# machine mostly waits for Wine and its windows, so more slots than cores.
jobs=3
if [ "$x32" = 1 ]; then jobs=5; fi

# The prefixes are made while the tests build: the packages and libraries
# first (apt-get needs the machine's own namespace), then this script again
# in the background (inside scripts/lib/x32-namespace.sh for the 32-bit
# side), which begins the prefixes and waits for the build's status in
# FB2K_TEST_BUILD_STATUS before it runs ctest; its exit code is this one's.
if [ -z "${FB2K_TEST_BUILD_STATUS:-}" ]; then
  "$root/scripts/setup.sh"
  mkdir -p "$build"
  status_file="$build/test-build.status"
  rm -f "$status_file"
  runner=()
  if [ "$x32" = 1 ] && [ -z "${FB2K_X32_NAMESPACE:-}" ]; then
    # The rest runs where the kernel hands Wine's 32-bit loader to qemu.
    runner=("$root/scripts/lib/x32-namespace.sh")
  fi
  FB2K_TEST_BUILD_STATUS=$status_file FB2K_TEST_BUILDER=$$ "${runner[@]}" "$0" "$@" &
  tests=$!
  # An interrupt reaches both; an end of this script by other means ends
  # the other, which then stops its Wine session (its EXIT trap).
  trap 'kill $tests 2>/dev/null || true' TERM HUP
  began=$SECONDS
  set +e
  "$root/scripts/build.sh" --tests --no-demo
  status=$?
  set -e
  echo "  the tests' build: $((SECONDS - began)) s (status $status)"
  echo "$status" >"$status_file.new"
  mv "$status_file.new" "$status_file"
  set +e
  wait $tests
  exit $?
fi

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
# shellcheck source=lib/x32-session.sh
. "$root/scripts/lib/x32-session.sh"
trap wine_session_stop EXIT
unset FB2K_I686_PREFIX FB2K_I686_DISPLAY FB2K_I686_PREFIX_2 FB2K_I686_DISPLAY_2 FB2K_I686_SESSION FB2K_WOW64
unset FB2K_X64_PREFIX_2 FB2K_X64_DISPLAY_2 FB2K_X64_PREFIX_3 FB2K_X64_DISPLAY_3 FB2K_X64_SESSION
if [ "$x32" = 1 ]; then
  x32_chain_env
  echo "starting fresh Wine prefixes (three 64-bit with their 32-bit halves; two 32-bit) and private displays"
  export FB2K_WOW64=1
else
  echo "starting fresh Wine prefixes and private displays (three 64-bit, 64-bit only)"
fi
export FB2K_ROOT=$root FB2K_BUILD=$build
export FB2K_DIST="${FB2K_DIST:-$root/dist}"
restarts="$build/wine-run-restarts.log"
rm -f "$restarts"

# Waits for the tests' build, which the first part of this script runs
# beside the making of the prefixes: true when it succeeded. Bounded by
# FB2K_TEST_BUILD_LIMIT (3600 s), and by the life of the script that builds.
test_build_wait() {
  local i status
  for i in $(seq 1 "${FB2K_TEST_BUILD_LIMIT:-3600}"); do
    if [ -s "$FB2K_TEST_BUILD_STATUS" ]; then
      status=$(cat "$FB2K_TEST_BUILD_STATUS")
      [ "$status" = 0 ] && return 0
      echo "the tests' build failed (status $status)" >&2
      return 1
    fi
    if [ ! -d "/proc/$FB2K_TEST_BUILDER" ]; then
      echo "the tests' build ended without a status" >&2
      return 1
    fi
    sleep 1
  done
  echo "the tests' build did not end within ${FB2K_TEST_BUILD_LIMIT:-3600} s" >&2
  return 1
}

started=$SECONDS
if [ "$x32" = 1 ]; then
  # Two 32-bit prefixes, so that the emulated tests, the longest, run in two
  # lanes (tests/e2e/register.cmake says which tests run in the second),
  # each on a display of its own beside the 64-bit tests. Both are made
  # while the 64-bit one is. (A copy of one for the other was tried: its
  # wineserver, started again after the copy, had its first program start
  # wineboot --init in each prefix, and that hung in both; docs/x32-chain.md.)
  FB2K_KEEP_DISPLAY="" x32_prefixes_begin fresh "$build/wineprefix-i686" "$build/wineprefix-i686-2"
fi
wine_env
# Three 64-bit prefixes too, each on a display of its own: the 64-bit twins'
# tests and the unit tests are more than one lane runs within the time of
# the 32-bit ones. The first two are lanes with a lock each
# (tests/e2e/register.cmake and tests/CMakeLists.txt say which tests run in
# the second); the third is for the unit tests that touch nothing another
# test sees, which hold no lock and run beside all others.
for prefix in "$build/wineprefix" "$build/wineprefix-2" "$build/wineprefix-3"; do
  rm -rf "$prefix"
  mkdir -p "$prefix"
  FB2K_KEEP_DISPLAY="" wine_prefix_begin "$WINE64" "$prefix"
done
export WINEPREFIX=${WINE_BEGUN_PREFIXES[-3]} DISPLAY=${WINE_BEGUN_DISPLAYS[-3]}
export FB2K_X64_PREFIX_2=${WINE_BEGUN_PREFIXES[-2]} FB2K_X64_DISPLAY_2=${WINE_BEGUN_DISPLAYS[-2]}
export FB2K_X64_PREFIX_3=${WINE_BEGUN_PREFIXES[-1]} FB2K_X64_DISPLAY_3=${WINE_BEGUN_DISPLAYS[-1]}
# The prefixes first: they are mostly made before the build ends, and what
# their boots left behind is then ended while it still builds.
wine_prefixes_wait
if [ "$x32" = 1 ]; then
  x32_prefixes_wait
  export FB2K_I686_PREFIX=${X32_PREFIXES[0]} FB2K_I686_DISPLAY=${X32_DISPLAYS[0]}
  export FB2K_I686_PREFIX_2=${X32_PREFIXES[1]} FB2K_I686_DISPLAY_2=${X32_DISPLAYS[1]}
fi
made=$SECONDS
test_build_wait || exit 1
built=$SECONDS
# A hidden stand-in is the desktop's shell for the whole run: the installers
# start the player they closed as they would on a Windows desktop, and the
# prefix's desktop process stays open. (The 32-bit prefixes get one for each
# end-to-end test instead, tests/e2e/e2e_main.cpp.) Without a program
# that lasts, that process ends whenever no program runs and is started again
# by the next test program, whose output pipe it then holds: ctest waits for
# it as well (seen: 20 to 30 s more for each test that ran after the
# end-to-end tests, and boxes read before they were filled).
wine_desktop_shell_start wine_run "$build/wineprefix" "$build/x86_64/tests/helpers/fakeplayer.exe"
WINEPREFIX=$FB2K_X64_PREFIX_2 DISPLAY=$FB2K_X64_DISPLAY_2 \
  wine_desktop_shell_start wine_run "$FB2K_X64_PREFIX_2" "$build/x86_64/tests/helpers/fakeplayer.exe"
WINEPREFIX=$FB2K_X64_PREFIX_3 DISPLAY=$FB2K_X64_DISPLAY_3 \
  wine_desktop_shell_start wine_run "$FB2K_X64_PREFIX_3" "$build/x86_64/tests/helpers/fakeplayer.exe"
# Seconds from the start of the build, which begins beside the prefixes.
echo "  prefixes made after $((made - started)) s, the build done after $((built - started)) s," \
  "the session ready after $((SECONDS - started)) s"

set +e
ctest --test-dir "$build/x86_64" --output-on-failure -j "${FB2K_TEST_JOBS:-$jobs}" "$@"
rc=$?
set -e
if [ -s "$restarts" ]; then
  echo "Programs that Wine failed to start or that ended, started again (test programs, e2e probes, the desktop shell):"
  sed 's/^/  /' "$restarts"
fi
exit $rc
