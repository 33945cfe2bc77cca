#!/usr/bin/env bash
# Extracts mutated archives (bit flips, truncations, edited sizes, offsets,
# name lengths, names and extra fields of the four payloads and a fixture)
# with ExtractZip under wine64, one process, and prints the counts of each
# result and the time taken. Exit code 0 when every result was 0 or 1 and
# nothing was written outside a destination; 1 as well when the run does not
# end within FB2K_RUN_LIMIT seconds (default 1800).
#   scripts/zip-robustness.sh [count (10000)] [seed]
# With FB2K_KEEP_SESSION set it runs in the Wine session that runs already
# (the suite's, scripts/lib/wine-session.sh); with FB2K_NO_BUILD set it uses
# the programs built and builds none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
count=${1:-10000}
seed=${2:-0x5EED2024}
run_limit=${FB2K_RUN_LIMIT:-1800}

if [ -z "${FB2K_NO_BUILD:-}" ]; then
  if [ -f "$build/x86_64/build.ninja" ]; then
    cmake --build "$build/x86_64" --target zip_robustness >/dev/null
  else
    "$root/scripts/build.sh" --tests --no-demo >/dev/null
  fi
fi

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
trap wine_session_stop EXIT
wine_session_join_or_start "$build/wineprefix-zip-robustness"
status=0
wine_run_within "$run_limit" "$build/x86_64/tests/helpers/zip_robustness.exe" "$count" "$seed" || status=$?
if [ $status = 124 ] || [ $status = 137 ]; then
  echo "zip-robustness: the run did not end within the $run_limit s allowed" >&2
  exit 1
fi
exit $status
