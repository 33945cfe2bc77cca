#!/usr/bin/env bash
# Size of each 32-bit deliverable against the budget for the installer's own
# part: the executable's size less its payload archive (the archive is the
# scheme's data, the rest is code, resources and headers), at most 64 KiB.
#   scripts/size-report.sh [--build]   (--build: run scripts/build.sh first)
# Reads FB2K_BUILD and FB2K_DIST like the other scripts. Exit code 1 when a
# deliverable is over budget, 2 when one is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
budget=$((64 * 1024))

if [ "${1:-}" = --build ]; then
  "$root/scripts/build.sh" --no-demo >/dev/null
fi

shopt -s nullglob
exes=("$dist"/*-installer.exe)
if [ ${#exes[@]} -eq 0 ]; then
  echo "no installers in $dist: run scripts/build.sh first (or pass --build)" >&2
  exit 2
fi

# Section sizes of the part that is not payload, to see what grows.
sections() {
  local idx name size rest
  i686-w64-mingw32-objdump -h "$1" | while read -r idx name size rest; do
    case "$name" in .*) printf '%s %d  ' "$name" $((16#$size)) ;; esac
  done
}

over=0
printf '%-26s %10s %10s %10s %8s  %s\n' deliverable exe payload own budget verdict
for exe in "${exes[@]}"; do
  name=${exe##*/}
  variant=${name%-installer.exe}
  payload="$build/i686/variants/$variant/configuration.zip"
  if [ ! -f "$payload" ]; then
    echo "$name: no payload archive at $payload" >&2
    exit 2
  fi
  exe_size=$(stat -c %s "$exe")
  payload_size=$(stat -c %s "$payload")
  own=$((exe_size - payload_size))
  verdict=ok
  if [ $own -gt $budget ]; then
    verdict="OVER by $((own - budget))"
    over=1
  fi
  printf '%-26s %10d %10d %10d %8d  %s\n' "$name" "$exe_size" "$payload_size" "$own" "$budget" "$verdict"
done
echo
echo "sections of ${exes[0]##*/} (bytes, .rsrc includes the payload):"
echo "  $(sections "${exes[0]}")"
exit $over
