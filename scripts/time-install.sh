#!/usr/bin/env bash
# Times a whole installation as a user sees it, from the key that presses
# Install to the success message ("恭喜"), for the scheme with the largest
# payload (Ostalu), under wine64 on a private display. Every box that the
# installer shows, that one and whatever follows it, is then answered as a
# user pressing Enter does, until the installer has ended; a round that does
# not end within FB2K_ROUND_LIMIT seconds (default 120) ends the script with
# exit code 1. Prints each round with the boxes answered, and the median.
#   scripts/time-install.sh [rounds (7)] [scheme]
# With FB2K_KEEP_SESSION set it runs in the Wine session that runs already
# (the suite's, scripts/lib/wine-session.sh); with FB2K_NO_BUILD set it uses
# the programs built and builds none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
rounds="${1:-7}"
scheme="${2:-ostalu}"
round_limit="${FB2K_ROUND_LIMIT:-120}"
installer="$dist/x64/$scheme-installer.exe"
probe="$build/x86_64/tests/helpers/probe.exe"
[ -f "$installer" ] || { echo "time-install: $installer is missing; run scripts/build.sh" >&2; exit 1; }
# The probe reads the boxes: it comes with the test programs.
if [ ! -f "$probe" ] && [ -z "${FB2K_NO_BUILD:-}" ]; then
  "$root/scripts/build.sh" --tests --no-demo >/dev/null
fi
[ -f "$probe" ] || { echo "time-install: $probe is missing; run scripts/build.sh --tests" >&2; exit 1; }

# shellcheck source=lib/wine-session.sh
. "$root/scripts/lib/wine-session.sh"
# shellcheck source=lib/waits.sh
. "$root/scripts/lib/waits.sh"
[ -n "${FB2K_KEEP_SESSION:-}" ] || unset DISPLAY
pid=""
end_players() {
  wine_run_within 30 "$probe" processes foobar2000.exe --end >/dev/null 2>&1 || true
}
finish() {
  if [ "$WINE_SESSION_JOINED" = 1 ]; then
    # Only what this script started ends; the session goes on.
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    end_players
    # Each install left its entry in the user's list of installed programs
    # and its restorer: the session's other users start without them.
    wine_run_within 30 "$probe" forget >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX/drive_c/timing-player"
  fi
  wine_session_stop
}
trap finish EXIT
wine_session_join_or_start "$build/timing-prefix" fresh
player_dir="$WINEPREFIX/drive_c/timing-player"
rm -rf "$player_dir"
build_stand_in_player "$player_dir/foobar2000.exe"
if [ "$WINE_SESSION_JOINED" = 1 ]; then
  # The session's desktop shell is there; no other player may be.
  end_players
else
  build_stand_in_player "$WINEPREFIX/drive_c/timing-shell/desktop-shell.exe"
  wine_desktop_shell_start wine_run "$WINEPREFIX" "$WINEPREFIX/drive_c/timing-shell/desktop-shell.exe"
fi
class=$(basename "$installer")
now_ms() { date +%s%3N; }

times=()
for round in $(seq 1 "$rounds"); do
  wait_limit "$round_limit"
  mkdir -p "$player_dir/configuration"
  printf 'old\r\n' >"$player_dir/configuration/old.cfg"
  # From the second round on, the player that the last round's installer
  # started again as it ended is the one to close, once its window is there.
  if [ "$round" -gt 1 ]; then
    for _ in $(seq 1 100); do
      xdotool search --onlyvisible --classname foobar2000.exe >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  if ! xdotool search --onlyvisible --classname foobar2000.exe >/dev/null 2>&1; then
    wine_run "$player_dir/foobar2000.exe" >/dev/null 2>&1 &
    wait_for_window "the player's window" --onlyvisible --classname foobar2000.exe >/dev/null
  fi
  wine_run "$installer" >/dev/null 2>&1 &
  pid=$!
  xid=$(wait_for_window "the installer's window" --onlyvisible --classname "$class")
  xdotool windowactivate --sync "$xid"
  start=$(now_ms)
  xdotool key alt+n
  until xdotool search --onlyvisible --name '^恭喜$' >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "time-install: the installer ended without showing 恭喜" >&2
      exit 1
    fi
    if wait_over; then
      echo "time-install: no 恭喜 box within the $round_limit s allowed" >&2
      exit 1
    fi
  done
  end=$(now_ms)
  times+=($((end - start)))
  answer_boxes_until_end "$pid" "$class" "$probe"
  pid=""
  boxes=$(printf '%s, ' "${BOXES_ANSWERED[@]}")
  echo "round $round: $((end - start)) ms (boxes answered: ${boxes%, })"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "$scheme: Install pressed to success message, median of $rounds: $median ms"
