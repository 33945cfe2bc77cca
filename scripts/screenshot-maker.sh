#!/usr/bin/env bash
# Photographs scheme-maker's success message for the README: a scheme folder
# (variants/brisko, copied to C:\schemes\brisko) made into an installer, with
# the maker started as Explorer starts it when a folder is dropped onto it (no
# console), on a private Xvfb display.
#   scripts/screenshot-maker.sh [output.png]   (default: docs/scheme-maker-done.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
shot="${1:-$root/docs/scheme-maker-done.png}"
maker="$dist/x64/scheme-maker.exe"
[ -f "$maker" ] || { echo "screenshot-maker: $maker is missing; run scripts/build.sh first" >&2; exit 1; }

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
# shellcheck source=lib/waits.sh
. "$root/scripts/lib/waits.sh"
prefix="$build/demo-prefix"
unset DISPLAY
trap wine_session_stop EXIT
fresh=""
[ -f "$prefix/system.reg" ] || fresh=fresh
wine_session_start "$prefix" $fresh

schemes="$prefix/drive_c/schemes"
rm -rf "$schemes"
mkdir -p "$schemes"
cp -r "$root/variants/brisko" "$schemes/brisko"
cp "$maker" "$schemes/scheme-maker.exe"
# start: the program gets no console and no standard handles, as from Explorer.
wine_run start 'C:\schemes\scheme-maker.exe' 'C:\schemes\brisko' >/dev/null 2>&1 &
starter=$!

wait_limit 60
xid=$(wait_for_window "the maker's message" --onlyvisible --name '^scheme-maker$')
sleep 0.5
mkdir -p "$(dirname "$shot")"
import -window "$xid" "$shot"
xdotool windowactivate --sync "$xid" key Return 2>/dev/null || true
wait_for_end "$starter" "the maker, its message answered,"
[ -f "$schemes/brisko-installer.exe" ] || { echo "screenshot-maker: no installer was written" >&2; exit 1; }
echo "screenshot-maker: $shot"
