#!/usr/bin/env bash
# Sessions that start their displays at the same moment (two checkouts'
# suites on one machine, say) each get a display of their own: six
# wine_display_start calls at once (scripts/lib/wine-session.sh), each in a
# shell of its own that keeps its display until the end. It passes when the
# six displays differ and each one's lock file names the Xvfb that its own
# shell started.
#   tests/scripts/display_race_test.sh <scratch folder>
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$1
sessions=6
rm -rf "$scratch"
mkdir -p "$scratch"

for i in $(seq 1 $sessions); do
  (
    # shellcheck source=../../scripts/lib/wine-session.sh
    . "$root/scripts/lib/wine-session.sh"
    trap wine_session_stop EXIT
    if wine_display_start "$scratch/session-$i"; then
      # The first process the session started is its Xvfb.
      echo "$WINE_DISPLAY ${_wine_session_pids[0]}" >"$scratch/session-$i.display"
    else
      echo "failed" >"$scratch/session-$i.display"
    fi
    # Held until every session has looked.
    while [ ! -e "$scratch/done" ]; do sleep 0.1; done
  ) &
done

# Every session says which display it got (or that it got none).
for _ in $(seq 1 600); do
  [ "$(ls "$scratch"/session-*.display 2>/dev/null | wc -l)" = $sessions ] && break
  sleep 0.1
done
sleep 0.5

failed=0
seen=" "
for i in $(seq 1 $sessions); do
  read -r display pid 2>/dev/null <"$scratch/session-$i.display" || display=""
  if [ -z "$display" ] || [ "$display" = failed ]; then
    echo "FAILED: session $i got no display" >&2
    failed=1
    continue
  fi
  owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X${display#:}-lock")
  if [ "$owner" != "$pid" ]; then
    echo "FAILED: session $i got $display, whose server is ${owner:-none}, not its own Xvfb $pid" >&2
    failed=1
  fi
  case "$seen" in
    *" $display "*)
      echo "FAILED: $display went to two sessions" >&2
      failed=1
      ;;
  esac
  seen="$seen$display "
done

touch "$scratch/done"
wait
[ $failed = 0 ] && echo "display race: $sessions sessions, $sessions displays of their own:$seen"
exit $failed
