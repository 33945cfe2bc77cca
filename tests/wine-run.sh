#!/bin/sh
# ctest's emulator for the Windows test programs: wine64 in the prefix and on
# the display that scripts/test.sh prepared, without root's file-access
# override so that read-only files behave as on Windows.
#
# Every test program writes before it does anything else (GoogleTest's main
# prints "Running main() ..."; a listing prints the tests), so a run that
# ends without a byte of output never reached the program: Wine failed to
# start it. Seen in full runs now and then: a test program that ended after
# 0.02 s with no output, faster than any Wine program starts here, and passed
# when run again. Such a start is made again, up to three times in all. Each
# one is reported on stderr with its exit status and added to
# $FB2K_BUILD/wine-run-restarts.log, which scripts/test.sh prints at the end;
# three in a row fail the test. A run that wrote anything is never repeated:
# its status is the test's result.
#
# A test that ctest gives FB2K_X64_SESSION=2 or 3 (tests/CMakeLists.txt)
# runs in that 64-bit prefix of scripts/test.sh, on its display.
case "${FB2K_X64_SESSION:-}" in
  2 | 3)
    prefix_name=FB2K_X64_PREFIX_$FB2K_X64_SESSION display_name=FB2K_X64_DISPLAY_$FB2K_X64_SESSION
    eval "prefix=\${$prefix_name:-} display=\${$display_name:-}"
    if [ -z "$prefix" ] || [ -z "$display" ]; then
      echo "wine-run: no 64-bit session $FB2K_X64_SESSION runs ($prefix_name, $display_name)" >&2
      exit 1
    fi
    export WINEPREFIX=$prefix DISPLAY=$display
    ;;
esac
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
trap 'rm -f "$out" "$err"' EXIT
attempt=1
while :; do
  # In a subshell of its own, so that the shell's note of a signal (such as
  # "Segmentation fault") goes to stderr, not into the program's output.
  (
    exec >"$out" 2>"$err"
    exec setpriv --bounding-set=-dac_override,-dac_read_search /usr/lib/wine/wine64 "$@"
  )
  status=$?
  if [ -s "$out" ] || [ -s "$err" ]; then
    cat "$out"
    cat "$err" >&2
    exit $status
  fi
  what="status $status"
  [ $status -gt 128 ] && what="signal $((status - 128))"
  note="wine-run: start $attempt of 3 ended with $what and no output: $*"
  echo "$note" >&2
  if [ -n "${FB2K_BUILD:-}" ]; then
    echo "$(date '+%F %T') $note" >>"$FB2K_BUILD/wine-run-restarts.log"
  fi
  if [ $attempt -ge 3 ]; then
    [ $status -eq 0 ] && status=1
    exit $status
  fi
  attempt=$((attempt + 1))
done
