# Sourced after wine-session.sh by the scripts that wait for Windows
# programs: every wait has a bound, and a wait that reaches it returns 1
# after a message that names what did not come (the script then ends).
#
#   wait_limit <seconds>                   the waits that follow end within
#                                          <seconds> from now, all together
#   wait_over                              true once that time has run out
#   wait_for_window <what> <xdotool search arguments...>
#                                          prints the first window found
#   wait_for_end <pid> <what>              until the process has ended
#   answer_boxes_until_end <pid> <image> <probe.exe>
#       until the process <pid> and every other process of the image <image>
#       (an elevated copy) have ended, answers each message box (window class
#       #32770, whatever its title) of those processes as a user pressing
#       Enter does, however many there are; the titles answered, in order,
#       are left in BOXES_ANSWERED. The 64-bit probe (tests/helpers/probe.cpp)
#       reads the boxes in $WINEPREFIX.

_wait_deadline=0
_wait_seconds=0

wait_limit() {
  _wait_seconds=$1
  _wait_deadline=$((SECONDS + $1))
}

wait_over() {
  [ "$SECONDS" -ge "$_wait_deadline" ]
}

_wait_fail() {
  echo "${0##*/}: $1 within the $_wait_seconds s allowed" >&2
  return 1
}

wait_for_window() {
  local what=$1 xid
  shift
  while :; do
    xid=$(xdotool search "$@" 2>/dev/null | head -n 1 || true)
    if [ -n "$xid" ]; then
      echo "$xid"
      return 0
    fi
    wait_over && { _wait_fail "$what did not appear"; return 1; }
    sleep 0.05
  done
}

wait_for_end() {
  local pid=$1 what=$2
  while kill -0 "$pid" 2>/dev/null; do
    wait_over && { _wait_fail "$what did not end"; return 1; }
    sleep 0.1
  done
  wait "$pid" 2>/dev/null || true
}

# The probe under wine64, bounded as well: it asks each window with a
# time-out of its own, but a Wine start can hang.
_boxes_probe() {
  wine_run_within 30 "$_boxes_probe_exe" "$@" 2>/dev/null || true
}

# The visible message boxes: hwnd, pid, the button that Enter presses and
# the title, tab-separated, one a line.
_boxes_on_screen() {
  _boxes_probe windows | awk -F'\t' '{
    cls = hwnd = pid = enter = title = ""
    for (i = 1; i <= NF; i++) {
      eq = index($i, "=")
      key = substr($i, 1, eq - 1); value = substr($i, eq + 1)
      if (key == "class") cls = value
      else if (key == "hwnd") hwnd = value
      else if (key == "pid") pid = value
      else if (key == "enter") enter = value
      else if (key == "title") title = value
    }
    if (cls == "#32770") print hwnd "\t" pid "\t" enter "\t" title
  }'
}

# The Windows process ids of the image, one a line.
_boxes_image_pids() {
  _boxes_probe processes "$1" | awk -F'\t' '{
    for (i = 1; i <= NF; i++) if (substr($i, 1, 4) == "pid=") print substr($i, 5)
  }'
}

answer_boxes_until_end() {
  local pid=$1 image=$2 boxes pids hwnd box_pid enter title
  local -A pressed=()
  _boxes_probe_exe=$3
  BOXES_ANSWERED=()
  while :; do
    if ! kill -0 "$pid" 2>/dev/null && [ -z "$(_boxes_image_pids "$image")" ]; then
      wait "$pid" 2>/dev/null || true
      return 0
    fi
    boxes=$(_boxes_on_screen)
    if wait_over; then
      _wait_fail "$image did not end (boxes on screen: $(cut -f4 <<<"$boxes" | paste -sd, -))"
      return 1
    fi
    if [ -n "$boxes" ]; then
      pids=$(_boxes_image_pids "$image")
      while IFS=$'\t' read -r hwnd box_pid enter title; do
        grep -qx "$box_pid" <<<"$pids" || continue
        # A box just answered may still be listed while it closes; one that
        # stays for seconds is answered again.
        if [ -n "${pressed[$hwnd]:-}" ]; then
          [ $((SECONDS - pressed[$hwnd])) -lt 3 ] && continue
        else
          BOXES_ANSWERED+=("$title")
        fi
        _boxes_probe press "$hwnd" "${enter:-1}" >/dev/null
        pressed[$hwnd]=$SECONDS
      done <<<"$boxes"
    fi
    sleep 0.1
  done
}
