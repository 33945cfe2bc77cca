#!/usr/bin/env bash
# Times a whole installation as a user sees it, from the key that presses
# Install to the success message, for the scheme with the largest payload
# (Ostalu), under wine64 on a private display. Prints each round and the median.
#   scripts/time-install.sh [rounds] [scheme]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
rounds="${1:-7}"
scheme="${2:-ostalu}"
installer="$dist/x64/$scheme-installer.exe"
[ -f "$installer" ] || { echo "time-install: $installer is missing; run scripts/build.sh" >&2; exit 1; }

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
unset DISPLAY
trap wine_session_stop EXIT
wine_session_start "$build/timing-prefix" fresh
player_dir="$WINEPREFIX/drive_c/timing-player"
build_stand_in_player "$player_dir/foobar2000.exe"
build_stand_in_player "$WINEPREFIX/drive_c/timing-shell/desktop-shell.exe"
wine_desktop_shell_start wine_run "$WINEPREFIX" "$WINEPREFIX/drive_c/timing-shell/desktop-shell.exe"
class=$(basename "$installer")
now_ms() { date +%s%3N; }

times=()
for round in $(seq 1 "$rounds"); do
  mkdir -p "$player_dir/configuration"
  printf 'old\r\n' >"$player_dir/configuration/old.cfg"
  # From the second round on, the player that the last round started again
  # is the one to close.
  if ! xdotool search --onlyvisible --classname foobar2000.exe >/dev/null 2>&1; then
    wine_run "$player_dir/foobar2000.exe" >/dev/null 2>&1 &
    sleep 1
  fi
  wine_run "$installer" >/dev/null 2>&1 &
  pid=$!
  xid=""
  until [ -n "$xid" ]; do
    xid=$(xdotool search --onlyvisible --classname "$class" 2>/dev/null | head -n 1 || true)
    sleep 0.05
  done
  xdotool windowactivate --sync "$xid"
  start=$(now_ms)
  xdotool key alt+n
  until xdotool search --onlyvisible --name '^恭喜$' >/dev/null 2>&1; do :; done
  end=$(now_ms)
  times+=($((end - start)))
  echo "round $round: $((end - start)) ms"
  # The success message, then the notice.
  for _ in 1 2; do
    box=""
    until [ -n "$box" ]; do
      box=$(xdotool search --onlyvisible --name '^(恭喜|重要提示，请一定看完。)$' 2>/dev/null | head -n 1 || true)
    done
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool keyup Return
    sleep 0.3
  done
  wait "$pid" || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "$scheme: Install pressed to success message, median of $rounds: $median ms"
