#!/usr/bin/env bash
# Builds the installers twice from one commit, each time from its own copy of
# the sources in its own build folder, and compares every executable of both
# targets (dist/*.exe, dist/x64/*.exe) byte for byte. The copies differ as two
# checkouts would: paths of different lengths (a build path that leaks into a
# binary shows) and other file times (the second copy's files are dated now).
#   scripts/check-reproducible.sh [commit]     (default: HEAD)
# FB2K_REPRO_DIR names the scratch folder (default: a new one under /tmp,
# removed afterwards). Exit code 0: identical; 1: they differ; 2: a build
# failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-HEAD}
rev=$(git -C "$root" rev-parse --verify "$commit^{commit}")

if [ -n "${FB2K_REPRO_DIR:-}" ]; then
  work=$FB2K_REPRO_DIR
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/fb2k-repro.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

# The linker's output is compared: a signature carries its signing time.
unset FB2K_SIGN_PKCS12 FB2K_SIGN_PASSWORD FB2K_SIGN_TIMESTAMP

# The dependencies (minizip) are installed once, outside both copies.
export FB2K_DEPS="${FB2K_DEPS:-$root/.deps}"
"$root/scripts/setup.sh" >/dev/null

build_copy() {
  local src=$1 build=$2 retouch=$3
  mkdir -p "$src" "$build"
  git -C "$root" archive "$rev" | tar -x -C "$src"
  if [ "$retouch" = retouch ]; then
    find "$src" -exec touch {} +
  fi
  echo "building $rev in $src"
  if ! FB2K_BUILD="$build" FB2K_DIST="$build/dist" "$src/scripts/build.sh" --no-demo >"$build.log" 2>&1; then
    echo "build failed; the last lines of $build.log:" >&2
    tail -20 "$build.log" >&2
    exit 2
  fi
}

first="$work/one/src"
second="$work/second-copy/a/longer/path/src"
build_copy "$first" "$work/one/build" keep
build_copy "$second" "$work/second-copy/a/longer/path/build" retouch

differ=0
compared=0
for dir in dist dist/x64; do
  for exe in "$work/one/build/$dir"/*.exe; do
    [ -e "$exe" ] || continue
    name=${exe##*/}
    other="$work/second-copy/a/longer/path/build/$dir/$name"
    compared=$((compared + 1))
    if [ ! -e "$other" ]; then
      echo "DIFFERENT $dir/$name: missing from the second build"
      differ=1
    elif cmp -s "$exe" "$other"; then
      echo "same      $dir/$name ($(stat -c %s "$exe") bytes, sha256 $(sha256sum "$exe" | cut -c1-16))"
    else
      echo "DIFFERENT $dir/$name: $(cmp -l "$exe" "$other" | wc -l) bytes differ, first at offset $(cmp "$exe" "$other" | awk '{print $5}' | tr -d ,)"
      differ=1
    fi
  done
done

if [ $compared -eq 0 ]; then
  echo "no executables were built" >&2
  exit 2
fi
if [ $differ -eq 0 ]; then
  echo "reproducible: $compared executables of $rev are identical in both builds"
  exit 0
fi
echo "NOT reproducible: executables of $rev differ between two builds"
exit 1
