#!/usr/bin/env bash
# The recovery from a wineboot that hangs, on the emulated 32-bit chain
# (docs/x32-chain.md): a fresh 32-bit prefix is made with its first attempt
# made to hang (FB2K_WINEBOOT_HANG stops wineboot's first setup program, as
# the one seen hanging stood still). It passes when that attempt was ended
# for making no progress, a later one made the prefix, and a 32-bit program
# then runs in it and prints what it was given, without a second boot of
# the prefix (its boot event held, though the boot's services were ended).
# Exit code 77 (skipped)
# outside scripts/lib/x32-namespace.sh, where no 32-bit program can run.
#   tests/scripts/wineboot_hang_test.sh <scratch folder>
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${FB2K_X32_NAMESPACE:-}" ]; then
  echo "wineboot_hang_test: not inside scripts/lib/x32-namespace.sh (FB2K_X32=0?); skipped"
  exit 77
fi
scratch=$1
prefix="$scratch/wineprefix-hang"
out="$scratch/wineboot-hang.out"
mkdir -p "$scratch"
# The session's own settings are left alone: the limit is raised so that
# only the watch for progress can end the hung attempt in time.
(
  set -e
  # shellcheck source=../../scripts/lib/wine-session.sh
  . "$root/scripts/lib/wine-session.sh"
  # shellcheck source=../../scripts/lib/x32-session.sh
  . "$root/scripts/lib/x32-session.sh"
  trap wine_session_stop EXIT
  unset DISPLAY
  x32_chain_env
  export FB2K_WINEBOOT_HANG="^$prefix\$" FB2K_WINEBOOT_LIMIT=1200
  unset FB2K_WINEBOOT_STALL
  x32_prefix_start "$prefix" fresh
  # cmd's echo: a 32-bit program of the prefix, through its wineserver,
  # watched for a wineboot of the prefix while it runs.
  (
    while :; do
      _wine_prefix_processes "$X32_PREFIX" 'wineboot' | sed 's/^/a wineboot ran beside the program: /'
      sleep 0.1
    done
  ) &
  watch=$!
  timeout --kill-after=10 120 "${WINE_PRIV[@]}" env WINEPREFIX="$X32_PREFIX" DISPLAY="$X32_DISPLAY" \
    WINEARCH=win32 "$X32_WINE" cmd /c echo the-prefix-answers
  kill "$watch"
  wait "$watch" 2>/dev/null || true
) >"$out" 2>&1
status=$?
cat "$out"
failed=0
expect() {
  if ! tr -d '\r' <"$out" | grep -Eq -- "$1"; then
    echo "wineboot_hang_test: no line says $2" >&2
    failed=1
  fi
}
[ $status -eq 0 ] || { echo "wineboot_hang_test: the run ended with exit code $status" >&2; failed=1; }
expect "stopped the setup program of .*on purpose" "that the hang was brought about"
expect "^wineboot made no progress in $prefix for [0-9]+ s \\(attempt 1 of " \
  "that the first attempt was ended for making no progress"
expect "wineboot made $prefix in [0-9]+ s \\(attempt [2-5];" "that a later attempt made the prefix"
expect "^the-prefix-answers$" "that a 32-bit program ran in the prefix"
if grep -q '^a wineboot ran beside the program' "$out"; then
  echo "wineboot_hang_test: the prefix was booted again for the program" >&2
  failed=1
fi
if [ $failed = 0 ]; then
  rm -rf "$prefix"
  echo "wineboot_hang_test: the hung boot was ended and the prefix made again, once"
fi
exit $failed
