#!/usr/bin/env bash
# Builds everything with the tests, then runs the whole suite under wine64 in
# a fresh Wine prefix on a private Xvfb display. The last lines are ctest's
# summary; the exit code is ctest's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"

"$root/scripts/build.sh" --tests --no-demo

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
trap wine_session_stop EXIT
echo "starting a fresh Wine prefix and a private display"
wine_session_start "$build/wineprefix" fresh
export FB2K_ROOT=$root FB2K_BUILD=$build
export FB2K_DIST="${FB2K_DIST:-$root/dist}"

set +e
ctest --test-dir "$build/x86_64" --output-on-failure -j "${FB2K_TEST_JOBS:-2}" "$@"
rc=$?
set -e
exit $rc
