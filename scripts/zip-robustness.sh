#!/usr/bin/env bash
# Extracts mutated archives (bit flips, truncations, edited sizes, offsets,
# name lengths, names and extra fields of the four payloads and a fixture)
# with ExtractZip under wine64, one process, and prints the counts of each
# result and the time taken. Exit code 0 when every result was 0 or 1 and
# nothing was written outside a destination.
#   scripts/zip-robustness.sh [count (10000)] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
count=${1:-10000}
seed=${2:-0x5EED2024}

if [ -f "$build/x86_64/build.ninja" ]; then
  cmake --build "$build/x86_64" --target zip_robustness >/dev/null
else
  "$root/scripts/build.sh" --tests --no-demo >/dev/null
fi

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start "$build/wineprefix-zip-robustness"
wine_run "$build/x86_64/tests/helpers/zip_robustness.exe" "$count" "$seed"
