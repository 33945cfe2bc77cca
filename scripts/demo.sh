#!/usr/bin/env bash
# Starts one installer under Wine with a demo player and a demo profile, so
# that you see its window, can press Install and find the new configuration.
#   scripts/demo.sh [scheme]      (default: brisko)
# With a display ($DISPLAY) the window opens there and waits for you. Without
# one, it opens on a private Xvfb display, is photographed to
# build/demo-window.png, and is closed again.
# The 64-bit twin (dist/x64) runs: this machine's Wine cannot start 32-bit programs.
# FB2K_DEMO_DPI sets the display's DPI in the demo prefix (default 96, that is
# 100 percent; 144 is 150 percent): docs/wine-display-scale.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
scheme="${1:-brisko}"
shot="${FB2K_DEMO_SHOT:-$build/demo-window.png}"
installer="$dist/x64/$scheme-installer.exe"
[ -f "$installer" ] || { echo "demo: $installer is missing; run scripts/build.sh first" >&2; exit 1; }

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
prefix="$build/demo-prefix"
headless=0
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  export FB2K_KEEP_DISPLAY=1
else
  headless=1
  unset DISPLAY
fi
trap wine_session_stop EXIT
fresh=""
[ -f "$prefix/system.reg" ] || fresh=fresh
echo "demo: preparing the Wine prefix $prefix"
wine_session_start "$prefix" $fresh
wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
  /d "${FB2K_DEMO_DPI:-96}" /f >/dev/null 2>&1

# The demo player: a small stand-in program run as foobar2000.exe from its
# own folder (a portable player), with an old configuration to replace.
player_dir="$prefix/drive_c/demo-player"
mkdir -p "$player_dir/configuration"
player="$player_dir/foobar2000.exe"
build_stand_in_player "$player"
printf 'the old settings of the demo player\r\n' >"$player_dir/configuration/old-settings.cfg"
wine_run "$player" --title "foobar2000 (demo player)" >/dev/null 2>&1 &
player_pid=$!
sleep 1

echo "demo: starting $(basename "$installer") (the window is the installer's)"
wine_run "$installer" >/dev/null 2>&1 &
installer_pid=$!

if [ $headless = 1 ]; then
  xid=""
  for _ in $(seq 1 100); do
    xid=$(xdotool search --onlyvisible --classname "$(basename "$installer")" 2>/dev/null | head -n 1 || true)
    [ -n "$xid" ] && break
    sleep 0.1
  done
  if [ -z "$xid" ]; then
    echo "demo: the installer window did not appear" >&2
    exit 1
  fi
  sleep 0.5
  mkdir -p "$(dirname "$shot")"
  import -window "$xid" "$shot"
  echo "demo: no display here; the window appeared on a private one and is in $shot"
  xdotool windowactivate --sync "$xid" key Escape 2>/dev/null || true
  wait "$installer_pid" || true
else
  echo "demo: press Install (or Cancel) in the window"
  wait "$installer_pid" || true
  echo "demo: the player's configuration folder now holds:"
  ls -1 "$player_dir/configuration" | sed 's/^/  /'
fi
kill "$player_pid" 2>/dev/null || true
wait "$player_pid" 2>/dev/null || true
