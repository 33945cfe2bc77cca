#!/usr/bin/env bash
# Times ExtractZip against minizip's own miniunz on one large archive, both as
# 64-bit programs under wine64 built with the same compiler and flags,
# alternated in one run. Prints each round and the median ratio
# ExtractZip / miniunz (lower is faster).
#   scripts/bench-zip.sh [--small] [rounds (5)]
# The archive (about 10,000 entries and 100 MB, deflated and stored, made
# once with a fixed seed) is kept in <build>/bench; --small takes one of about 100
# entries and about 1 MB instead (the suite's short run). An extraction that
# does not end within FB2K_RUN_LIMIT seconds (default 300) ends the script
# with exit code 1.
# With FB2K_KEEP_SESSION set it runs in the Wine session that runs already
# (the suite's, scripts/lib/wine-session.sh); with FB2K_NO_BUILD set it uses
# the programs built and builds none of the project's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
deps="${FB2K_DEPS:-$root/.deps}"
dirs=100 files=99 name=bench.zip
if [ "${1:-}" = --small ]; then
  dirs=2 files=50 name=bench-small.zip
  shift
fi
rounds=${1:-5}
run_limit=${FB2K_RUN_LIMIT:-300}
bench="$build/bench"
mkdir -p "$bench"
# The output goes to memory when it can: the disk's write-back otherwise
# swamps the difference between the two programs.
memory=""
[ -d /dev/shm ] && [ -w /dev/shm ] && memory="/dev/shm/fb2k-zip-bench-$$"

if [ -z "${FB2K_NO_BUILD:-}" ]; then
  "$root/scripts/setup.sh" >/dev/null
  if [ -f "$build/x86_64/build.ninja" ]; then
    cmake --build "$build/x86_64" --target zip_bench >/dev/null
  else
    "$root/scripts/build.sh" --tests --no-demo >/dev/null
  fi
fi
zip_bench="$build/x86_64/tests/helpers/zip_bench.exe"
[ -f "$zip_bench" ] || { echo "bench-zip: $zip_bench is missing; run scripts/build.sh --tests" >&2; exit 1; }

# miniunz from the same zlib source, with the flags minizip is built with,
# linked with the installers' own zlib.
src="$deps/zlib-src/contrib/minizip"
zlib="$deps/zlib/x86_64-w64-mingw32/libz.a"
if [ ! -f "$bench/miniunz.exe" ] || [ "$src/miniunz.c" -nt "$bench/miniunz.exe" ] || [ "$zlib" -nt "$bench/miniunz.exe" ]; then
  x86_64-w64-mingw32-gcc-posix -Os -ffunction-sections -fdata-sections -fno-ident -w \
    -I"$deps/zlib-src" "$src"/{miniunz,unzip,ioapi,iowin32}.c \
    -static -Wl,--gc-sections "$zlib" -o "$bench/miniunz.exe"
fi

archive="$bench/$name"
if [ ! -f "$archive" ]; then
  python3 - "$archive" "$dirs" "$files" <<'PY'
import random, sys, zipfile
dirs, files = int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(20240601)
words = [("w%05d" % i).encode() for i in range(20000)]
def text(size):
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + (b"\r\n" if rng.random() < 0.1 else b" ")
        if rng.random() < 0.02:
            out += bytes(rng.getrandbits(8) for _ in range(64))
    return bytes(out[:size])
def info(name, method, attr):
    zi = zipfile.ZipInfo(name, date_time=(2024, 6, 1, 12, 30, 10))
    zi.create_system = 0
    zi.external_attr = attr
    zi.compress_type = method
    return zi
total = 0
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(info("configuration/", zipfile.ZIP_STORED, 0x10), b"")
    for d in range(dirs):
        z.writestr(info("configuration/d%02d/" % d, zipfile.ZIP_STORED, 0x10), b"")
        for f in range(files):
            size = int(rng.lognormvariate(8.72, 1.0)) + 1
            method = zipfile.ZIP_STORED if rng.random() < 0.2 else zipfile.ZIP_DEFLATED
            data = text(size)
            total += size
            z.writestr(info("configuration/d%02d/f%05d.cfg" % (d, d * files + f), method, 0x20), data)
print("archive: %d entries, %.1f MB of data" % (1 + dirs * (files + 1), total / 1e6), file=sys.stderr)
PY
fi
printf 'archive: %s (%s bytes)\n' "$archive" "$(stat -c %s "$archive")"

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
drive=""
trap '[ -z "$drive" ] || rm -f "$WINEPREFIX/dosdevices/$drive"; wine_session_stop; [ -z "$memory" ] || rm -rf "$memory"' EXIT
wine_session_join_or_start "$build/wineprefix-zip-bench"

win() { echo "Z:${1//\//\\}"; }
out="$bench/out"
out_win=$(win "$out")
if [ -n "$memory" ]; then
  # Wine leaves /dev out of drive Z:'s listing, so that no long path of a
  # folder there can be had and the extraction fails: the memory folder is
  # reached through a drive letter of its own instead.
  for letter in m n o p q r s t u v w x y; do
    if [ ! -e "$WINEPREFIX/dosdevices/$letter:" ]; then
      drive=$letter:
      break
    fi
  done
  if [ -n "$drive" ]; then
    mkdir -p "$memory"
    ln -s "$memory" "$WINEPREFIX/dosdevices/$drive"
    out="$memory/out"
    out_win="$drive\\out"
  fi
fi
run_timed() {  # prints milliseconds of one extraction into a fresh folder
  rm -rf "$out" && mkdir -p "$out"
  sync  # the last run's writes go to disk before this one is timed
  local start end
  start=$(date +%s%N)
  local status=0
  if [ "$1" = ours ]; then
    wine_run_within "$run_limit" "$zip_bench" "$(win "$archive")" "$out_win" >/dev/null || status=$?
  else
    (cd "$bench" && wine_run_within "$run_limit" "$bench/miniunz.exe" -x -o "$(win "$archive")" \
      -d "$out_win" >/dev/null) || status=$?
  fi
  end=$(date +%s%N)
  if [ $status = 124 ] || [ $status = 137 ]; then
    echo "bench-zip: the extraction by $1 did not end within the $run_limit s allowed" >&2
    exit 1
  elif [ $status != 0 ]; then
    echo "bench-zip: the extraction by $1 failed with exit code $status" >&2
    exit 1
  fi
  echo $(( (end - start) / 1000000 ))
}

# One warm-up of each, untimed: the file cache and the wineserver settle.
run_timed ours >/dev/null
run_timed miniunz >/dev/null

ratios=()
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) = 1 ]; then
    a=$(run_timed ours); b=$(run_timed miniunz)
  else
    b=$(run_timed miniunz); a=$(run_timed ours)
  fi
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
  ratios+=("$ratio")
  printf 'round %d: ExtractZip %d ms, miniunz %d ms, ratio %s\n' "$r" "$a" "$b" "$ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median ratio ExtractZip/miniunz: $median"
