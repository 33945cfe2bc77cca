#!/usr/bin/env bash
# Times ExtractZip against minizip's own miniunz on one large archive, both as
# 64-bit programs under wine64 built with the same compiler and flags,
# alternated in one run. Prints each round and the median ratio
# ExtractZip / miniunz (lower is faster).
#   scripts/bench-zip.sh [rounds (5)]
# The archive (about 10,000 entries and 100 MB, deflated and stored, made
# once with a fixed seed) is kept in <build>/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
deps="${FB2K_DEPS:-$root/.deps}"
rounds=${1:-5}
bench="$build/bench"
mkdir -p "$bench"
# The output goes to memory when it can: the disk's write-back otherwise
# swamps the difference between the two programs.
out="$bench/out"
[ -d /dev/shm ] && [ -w /dev/shm ] && out="/dev/shm/fb2k-zip-bench-$$"

"$root/scripts/setup.sh" >/dev/null
if [ -f "$build/x86_64/build.ninja" ]; then
  cmake --build "$build/x86_64" --target zip_bench >/dev/null
else
  "$root/scripts/build.sh" --tests --no-demo >/dev/null
fi

# miniunz from the same zlib source, with the flags minizip is built with,
# linked with the installers' own zlib.
src="$deps/zlib-src/contrib/minizip"
zlib="$deps/zlib/x86_64-w64-mingw32/libz.a"
if [ ! -f "$bench/miniunz.exe" ] || [ "$src/miniunz.c" -nt "$bench/miniunz.exe" ] || [ "$zlib" -nt "$bench/miniunz.exe" ]; then
  x86_64-w64-mingw32-gcc-posix -Os -ffunction-sections -fdata-sections -fno-ident -w \
    -I"$deps/zlib-src" "$src"/{miniunz,unzip,ioapi,iowin32}.c \
    -static -Wl,--gc-sections "$zlib" -o "$bench/miniunz.exe"
fi

archive="$bench/bench.zip"
if [ ! -f "$archive" ]; then
  python3 - "$archive" <<'PY'
import random, sys, zipfile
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
    for d in range(100):
        z.writestr(info("configuration/d%02d/" % d, zipfile.ZIP_STORED, 0x10), b"")
        for f in range(99):
            size = int(rng.lognormvariate(8.72, 1.0)) + 1
            method = zipfile.ZIP_STORED if rng.random() < 0.2 else zipfile.ZIP_DEFLATED
            data = text(size)
            total += size
            z.writestr(info("configuration/d%02d/f%05d.cfg" % (d, d * 99 + f), method, 0x20), data)
print("archive: %d entries, %.1f MB of data" % (1 + 100 * 100, total / 1e6), file=sys.stderr)
PY
fi
printf 'archive: %s (%s bytes)\n' "$archive" "$(stat -c %s "$archive")"

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
trap 'wine_session_stop; rm -rf "$out"' EXIT
wine_session_start "$build/wineprefix-zip-bench"

win() { echo "Z:${1//\//\\}"; }
run_timed() {  # prints milliseconds of one extraction into a fresh folder
  rm -rf "$out" && mkdir -p "$out"
  sync  # the last run's writes go to disk before this one is timed
  local start end
  start=$(date +%s%N)
  if [ "$1" = ours ]; then
    wine_run "$build/x86_64/tests/helpers/zip_bench.exe" "$(win "$archive")" "$(win "$out")" >/dev/null
  else
    (cd "$bench" && wine_run "$bench/miniunz.exe" -x -o "$(win "$archive")" -d "$(win "$out")" >/dev/null)
  fi
  end=$(date +%s%N)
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
