#!/usr/bin/env bash
# Installs what is missing, builds the four installers (dist/*.exe, 32-bit)
# and their 64-bit twins (dist/x64/*.exe), then starts one under Wine.
# With FB2K_SIGN_PKCS12 set, signs them all as the last step (scripts/sign.sh
# names the settings); without it the executables are the linker's, unsigned.
#   --tests    also build the test programs (scripts/test.sh passes it)
#   --no-demo  do not start an installer afterwards
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
tests=OFF
demo=1
for arg in "$@"; do
  case "$arg" in
    --tests) tests=ON ;;
    --no-demo) demo=0 ;;
    *) echo "build.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

"$root/scripts/setup.sh"

# Signed executables are no longer what the linker wrote: remove them, so
# that this build links them afresh and signs them again or leaves them unsigned.
signed_stamp="$build/dist-signed"
if [ -f "$signed_stamp" ]; then
  rm -f "$dist"/*.exe "$dist"/x64/*.exe
  rm -f "$signed_stamp"
fi

jobs=$(nproc)
cmake -S "$root/tools" -B "$build/host" -G Ninja -DFB2K_E2E=$tests >/dev/null
cmake --build "$build/host" -j "$jobs"

# The x86_64 build first: its scheme-maker.exe (run under wine64) writes the
# installers of both builds.
for target in x86_64 i686; do
  out="$dist"
  [ $target = x86_64 ] && out="$dist/x64"
  # The unit tests run 64-bit only; the end-to-end suite runs on both targets
  # and needs its own Windows programs built for each.
  with_tests=OFF
  e2e_programs=OFF
  [ $target = x86_64 ] && with_tests=$tests
  stamper=""
  [ $target = i686 ] && stamper="$dist/x64/scheme-maker.exe"
  [ $target = i686 ] && e2e_programs=$tests
  cmake -S "$root" -B "$build/$target" -G Ninja \
    --toolchain "$root/cmake/toolchain-$target-w64-mingw32.cmake" \
    -DFB2K_HOST_TOOLS="$build/host" -DFB2K_DIST="$out" -DFB2K_TESTS=$with_tests \
    -DFB2K_STAMPER="$stamper" -DFB2K_WINE_PREFIX="$build/wine-prefix" \
    -DFB2K_E2E_PROGRAMS=$e2e_programs -DFB2K_DEPS="${FB2K_DEPS:-$root/.deps}" >/dev/null
  cmake --build "$build/$target" -j "$jobs"
done

if [ -n "${FB2K_SIGN_PKCS12:-}" ]; then
  mkdir -p "$build"
  touch "$signed_stamp"
  "$root/scripts/sign.sh" "$dist"
fi

echo "built:"
ls -l "$dist"/*.exe "$dist"/x64/*.exe | awk '{print "  " $5 "\t" $9}'

if [ $demo = 1 ]; then
  exec "$root/scripts/demo.sh"
fi
