#!/usr/bin/env bash
# Starts one installer under Wine with a demo player and a demo profile, so
# that you see its window, can press Install and find the new configuration.
#   scripts/demo.sh [scheme]         the 64-bit twin (dist/x64), default brisko
#   scripts/demo.sh --x32 [scheme]   the shipped 32-bit installer (dist), under
#                                    32-bit Wine with the CPU emulated
#                                    (docs/x32-chain.md; scripts/demo32.sh)
# With a display ($DISPLAY) the window opens there and waits for you. Without
# one, it opens on a private Xvfb display, is photographed to
# build/demo-window.png (build/demo32-window.png), and is closed again.
# FB2K_DEMO_DPI sets the display's DPI in the demo prefix (default 96, that is
# 100 percent; 144 is 150 percent): docs/wine-display-scale.md.
# FB2K_DEMO_LOCALE (e.g. en_US.UTF-8) runs the player and the installer in that
# Unix locale, so on a Windows of that code page (docs/wine-code-pages.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
x32=0
if [ "${1:-}" = --x32 ]; then
  x32=1
  shift
fi
scheme="${1:-brisko}"
if [ $x32 = 1 ]; then
  installer="$dist/$scheme-installer.exe"
  shot="${FB2K_DEMO_SHOT:-$build/demo32-window.png}"
  prefix="$build/demo32-prefix"
else
  installer="$dist/x64/$scheme-installer.exe"
  shot="${FB2K_DEMO_SHOT:-$build/demo-window.png}"
  prefix="$build/demo-prefix"
fi
[ -f "$installer" ] || { echo "demo: $installer is missing; run scripts/build.sh first" >&2; exit 1; }
if [ $x32 = 1 ] && [ -z "${FB2K_X32_NAMESPACE:-}" ]; then
  # Where the kernel hands Wine's 32-bit loader to qemu.
  exec "$root/scripts/lib/x32-namespace.sh" "$0" --x32 "$@"
fi

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
# shellcheck source=lib/x32-session.sh
. "$root/scripts/lib/x32-session.sh"
# shellcheck source=lib/waits.sh
. "$root/scripts/lib/waits.sh"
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
if [ $x32 = 1 ]; then
  x32_chain_env
  x32_prefix_start "$prefix" $fresh
  export DISPLAY=$X32_DISPLAY
  run=x32_run
  triplet=i686-w64-mingw32
else
  wine_session_start "$prefix" $fresh
  run=wine_run
  triplet=x86_64-w64-mingw32
fi
$run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
  /d "${FB2K_DEMO_DPI:-96}" /f >/dev/null 2>&1
if [ -n "${FB2K_DEMO_LOCALE:-}" ]; then
  # Windows of other languages draw Chinese through font linking to their
  # CJK fonts, which this machine lacks: Wine is told to draw the faces it
  # picks outside the Chinese locale with the CJK font that is here.
  for face in "DejaVu Sans" "Nimbus Sans" "Arial" "Tahoma" "Liberation Sans"; do
    $run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'WenQuanYi Micro Hei' \
      /f >/dev/null 2>&1
  done
  export LC_ALL=$FB2K_DEMO_LOCALE LANG=$FB2K_DEMO_LOCALE
fi

# The demo player: a small stand-in program run as foobar2000.exe from its
# own folder (a portable player), with an old configuration to replace.
player_dir="$prefix/drive_c/demo-player"
mkdir -p "$player_dir/configuration"
player="$player_dir/foobar2000.exe"
build_stand_in_player "$player" $triplet
# The desktop's shell, as on Windows: the installer starts the player it
# closed through it (scripts/lib/wine-session.sh).
build_stand_in_player "$prefix/drive_c/demo-shell/desktop-shell.exe" $triplet
wine_desktop_shell_start $run "$prefix" "$prefix/drive_c/demo-shell/desktop-shell.exe"
printf 'the old settings of the demo player\r\n' >"$player_dir/configuration/old-settings.cfg"
$run "$player" --title "foobar2000 (demo player)" >/dev/null 2>&1 &
player_pid=$!
# Until the player's window is there: the installer looks for it at once.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --classname foobar2000.exe >/dev/null 2>&1 && break
  sleep 0.2
done

echo "demo: starting $(basename "$installer") (the window is the installer's)"
$run "$installer" >/dev/null 2>&1 &
installer_pid=$!

if [ $headless = 1 ]; then
  xid=""
  for _ in $(seq 1 300); do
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
  wait_limit 60
  wait_for_end "$installer_pid" "the installer, closed with Escape,"
else
  echo "demo: press Install (or Cancel) in the window"
  wait "$installer_pid" || true
  echo "demo: the player's configuration folder now holds:"
  ls -1 "$player_dir/configuration" | sed 's/^/  /'
  # After an install the installer has started the player it closed again.
  if xdotool search --onlyvisible --classname foobar2000.exe >/dev/null 2>&1; then
    echo "demo: the installer started the demo player again; close its window to end the demo"
    while xdotool search --onlyvisible --classname foobar2000.exe >/dev/null 2>&1; do sleep 0.5; done
  fi
fi
kill "$player_pid" 2>/dev/null || true
wait "$player_pid" 2>/dev/null || true
