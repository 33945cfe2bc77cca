# Sourced by the scripts that run Windows programs: a Wine prefix with code
# page 936, a private Xvfb display with a window manager, and a persistent
# wineserver. Everything started here is stopped by wine_session_stop.
#
#   wine_session_start <prefix folder> [fresh]
#   wine_session_join_or_start <prefix folder> [fresh]
#                                         # with FB2K_KEEP_SESSION set, the session that
#                                         # runs already (sets WINE_SESSION_JOINED=1)
#   wine_run <program.exe> [args...]      # wine64, without root's file-access override
#   wine_run_within <seconds> <program.exe> [args...]
#                                         # the same, ended after <seconds> (status 124)
#   wine_prefix_begin <loader> <prefix> [arch]; wine_prefixes_wait
#                                         # more prefixes beside it, made side by side
#   wine_session_stop
# scripts/lib/x32-session.sh adds 32-bit prefixes beside it.

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
# Root ignores missing write bits; without these capabilities Wine's
# read-only files behave as on Windows.
WINE_PRIV=(setpriv --bounding-set=-dac_override,-dac_read_search)

_wine_session_pids=()
_wine_session_prefixes=()
_wine_session_shells=()

_free_display() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      echo ":$n"
      return 0
    fi
  done
  return 1
}

# Starts Xvfb on <display> and waits until it answers there; false when the
# display went to another server meanwhile. A free number is only free when
# looked at: another session starting at the same moment may take it, and
# its server then answers this session's clients, so the display counts as
# this session's only once its lock file names this Xvfb.
_wine_xvfb_start() {
  local display=$1 pid i lock
  lock="/tmp/.X${display#:}-lock"
  # No screen saver: tests read the screen's pixels at any hour of a long run.
  Xvfb "$display" -screen 0 1280x1024x24 -s 0 -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  for i in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    if [ "$(tr -d ' \n' 2>/dev/null <"$lock")" = "$pid" ] &&
      xdpyinfo -display "$display" >/dev/null 2>&1; then
      _wine_session_pids+=("$pid")
      return 0
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return 1
}

# Code page 936, quiet Wine, no Mono or Gecko prompts.
wine_env() {
  export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

wine_session_start() {
  local prefix=$1 fresh=${2:-}
  wine_env
  export WINEPREFIX=$prefix
  if [ "$fresh" = fresh ]; then rm -rf "$prefix"; fi
  mkdir -p "$prefix"

  if [ -z "${FB2K_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    wine_display_start "$prefix" || return 1
    export DISPLAY=$WINE_DISPLAY
  fi
  wine_prefix_start "$WINE64"
}

# With FB2K_KEEP_SESSION set, joins the session that runs already: the
# prefix $WINEPREFIX, whose wineserver runs, on the display $DISPLAY
# (scripts/test.sh exports both to the suite's tests, with its desktop
# shell). wine_session_stop then stops nothing of it: what the script
# started there is the script's to end. Without FB2K_KEEP_SESSION, or with
# no such session running, starts one as wine_session_start does.
WINE_SESSION_JOINED=0
wine_session_join_or_start() {
  if [ -n "${FB2K_KEEP_SESSION:-}" ]; then
    if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] && _wine_server_alive "$WINEPREFIX" &&
      xdpyinfo >/dev/null 2>&1; then
      wine_env
      WINE_SESSION_JOINED=1
      return 0
    fi
    echo "no Wine session runs to join (WINEPREFIX, DISPLAY); starting one" >&2
  fi
  wine_session_start "$@"
}

# A private Xvfb display with openbox, stopped by wine_session_stop; its
# name in WINE_DISPLAY. <prefix> names the window manager's settings file.
wine_display_start() {
  local prefix=$1 display="" attempt
  for attempt in $(seq 1 20); do
    display=$(_free_display) || { echo "no free X display" >&2; return 1; }
    if _wine_xvfb_start "$display"; then break; fi
    display=""
  done
  [ -n "$display" ] || { echo "no X display could be started" >&2; return 1; }
  # No window-manager key bindings: keys such as Alt+F4 reach the programs
  # as they do on Windows.
  local rc="$prefix.openbox-rc.xml"
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/><mouse/></openbox_config>' >"$rc"
  DISPLAY=$display openbox --sm-disable --config-file "$rc" >/dev/null 2>&1 &
  _wine_session_pids+=($!)
  WINE_DISPLAY=$display
}

# The persistent wineserver of $WINEPREFIX, with WINE_SERVER_PRELOAD (if
# set) preloaded into it.
wine_server_start() {
  env ${WINE_SERVER_PRELOAD:+LD_PRELOAD=$WINE_SERVER_PRELOAD} "${WINE_PRIV[@]}" "$WINESERVER" -p
}

# The persistent wineserver of $WINEPREFIX (with WINE_SERVER_PRELOAD, if set,
# preloaded into it), the prefix made or updated by <loader>'s wineboot, and
# the prefix's settings. wine_session_stop ends the wineserver.
#   FB2K_WINEBOOT_LIMIT   seconds one wineboot may take in all (300)
#   FB2K_WINEBOOT_STALL   seconds it may go without progress (45)
#   FB2K_WINEBOOT_HANG    an extended regular expression: the first attempt
#                         to make a prefix whose folder matches it is made to
#                         hang (its first setup program is stopped), so that
#                         the recovery below runs and can be timed
wine_prefix_start() {
  local loader=$1 attempt began
  _wine_session_prefixes+=("$WINEPREFIX")
  # Under the emulated 32-bit chain wineboot has failed to make the prefix in
  # two ways (docs/x32-chain.md): the wineserver died under it, or one of its
  # setup programs hung (spinning on a core; wineboot gives up on it after
  # 300 s with the prefix half made). In both the prefix's programs then wait
  # for good. So the server and the boot's progress are watched while
  # wineboot runs (_wine_boot_watch), no setup program of it may be left when
  # it ends, and a prefix that failed is made again from nothing (a second
  # wineboot takes the half-made one for finished), at most five times in all:
  # under load the hang has come in half of the emulated boots.
  for attempt in 1 2 3 4 5; do
    began=$SECONDS
    wine_server_start
    if _wine_boot_watch "$loader" "$attempt"; then
      echo "  wineboot made $WINEPREFIX in $((SECONDS - began)) s" \
        "(attempt $attempt; longest stretch without progress: $WINE_BOOT_QUIETEST s)" >&2
      break
    fi
    echo "$WINE_BOOT_FAILURE (attempt $attempt of 5, after $((SECONDS - began)) s)" >&2
    _wine_prefix_processes_kill "$WINEPREFIX"
    _wine_prefix_reset "$WINEPREFIX"
  done
  if [ -n "$WINE_BOOT_FAILURE" ]; then
    echo "wineboot did not make $WINEPREFIX in 5 attempts; its programs will not start" >&2
  fi
  # The settings in one program, not one each: under the emulated chain each
  # start of a program costs seconds. A program that crashes ends at once
  # instead of waiting behind a crash dialog (WineDbg). Wine draws the
  # windows' frames itself, close box included, as Windows does (X11 Driver).
  printf '%s\r\n' REGEDIT4 '' '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' \
    '' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' '' >"$WINEPREFIX/drive_c/fb2k-settings.reg"
  "${WINE_PRIV[@]}" "$loader" reg import 'C:\fb2k-settings.reg' >/dev/null 2>&1 || true
  rm -f "$WINEPREFIX/drive_c/fb2k-settings.reg"
}

# One wineboot of $WINEPREFIX with <loader>, watched: true once it has ended
# with the prefix made; false, with the reason in WINE_BOOT_FAILURE, when the
# wineserver died, when wineboot left setup programs behind, when it ran
# longer than FB2K_WINEBOOT_LIMIT, or when it made no progress for
# FB2K_WINEBOOT_STALL seconds (_wine_boot_progress). The longest stretch
# without progress that it saw is left in WINE_BOOT_QUIETEST.
#   _wine_boot_watch <loader> <attempt>
WINE_BOOT_FAILURE=""
WINE_BOOT_QUIETEST=0
_wine_boot_watch() {
  local loader=$1 attempt=$2 limit=${FB2K_WINEBOOT_LIMIT:-300} stall=${FB2K_WINEBOOT_STALL:-45}
  local boot began moved seen now status server hang=""
  if [ "$attempt" = 1 ] && [ -n "${FB2K_WINEBOOT_HANG:-}" ] && grep -qE -- "$FB2K_WINEBOOT_HANG" <<<"$WINEPREFIX"; then
    hang=1
  fi
  WINE_BOOT_FAILURE="" WINE_BOOT_QUIETEST=0
  timeout "$limit" "${WINE_PRIV[@]}" "$loader" wineboot -i >/dev/null 2>&1 &
  boot=$!
  began=$SECONDS moved=$SECONDS seen=""
  _wine_boot_progress_reset
  while kill -0 "$boot" 2>/dev/null; do
    if ! server=$(_wine_server_pid "$WINEPREFIX"); then
      WINE_BOOT_FAILURE="the wineserver of $WINEPREFIX died while wineboot ran"
      break
    fi
    if [ -n "$hang" ] && _wine_boot_hang "$WINEPREFIX"; then hang=""; fi
    _wine_boot_progress "$WINEPREFIX" "$server"
    now=$WINE_BOOT_STATE
    if [ "$now" != "$seen" ]; then
      seen=$now moved=$SECONDS
    elif [ $((SECONDS - moved)) -gt "$WINE_BOOT_QUIETEST" ]; then
      WINE_BOOT_QUIETEST=$((SECONDS - moved))
      if [ "$WINE_BOOT_QUIETEST" -ge "$stall" ]; then
        WINE_BOOT_FAILURE="wineboot made no progress in $WINEPREFIX for $stall s"
        break
      fi
    fi
    sleep 1
  done
  if [ -z "$WINE_BOOT_FAILURE" ]; then
    # wineboot's own status says little (the leftovers below decide), but
    # timeout's 124 says that the limit ended it.
    status=0
    wait "$boot" || status=$?
    if [ "$status" = 124 ]; then
      WINE_BOOT_FAILURE="wineboot of $WINEPREFIX ran longer than $limit s"
    fi
  fi
  if [ -z "$WINE_BOOT_FAILURE" ] && ! _wine_server_alive "$WINEPREFIX"; then
    WINE_BOOT_FAILURE="the wineserver of $WINEPREFIX died while wineboot ran"
  fi
  if [ -z "$WINE_BOOT_FAILURE" ] && _wine_prefix_processes_match "$WINEPREFIX" 'wineboot|rundll32'; then
    WINE_BOOT_FAILURE="wineboot left $WINEPREFIX half made"
  fi
  if [ -n "$WINE_BOOT_FAILURE" ]; then
    _wine_prefix_processes_kill "$WINEPREFIX"
    wait "$boot" 2>/dev/null || true
    return 1
  fi
}

# Whether the boot of <prefix>, whose wineserver is <server pid>, moved
# since the last call: WINE_BOOT_STATE
# changes whenever it did (set here, not printed: the server's figures are
# kept between calls). Progress is a file added to the prefix, a registry
# file that the server saved grown or shrunk, a program of the prefix started
# or ended, or the wineserver busy: at least 50 requests' worth of reads and
# writes a second since the last look (read from its /proc/<pid>/io). Seen in
# a boot whose setup program hung (spinning on a core): none of the files
# changed for 260 s and the server made 4 such calls a second (timers); in
# boots that went on, thousands a second.
_wine_boot_io_last=""
_wine_boot_io_when=""
_wine_boot_busy=0
_wine_boot_progress_reset() {
  _wine_boot_io_last="" _wine_boot_io_when="" _wine_boot_busy=0
}
WINE_BOOT_STATE=""
_wine_boot_progress() {
  local prefix=$1 server=$2 io=0 key value now
  while read -r key value; do
    case $key in syscr: | syscw:) io=$((io + value)) ;; esac
  done 2>/dev/null <"/proc/$server/io"
  now=${EPOCHREALTIME//[!0-9]/}
  if [ -n "$_wine_boot_io_last" ] && [ "$now" -gt "$_wine_boot_io_when" ] &&
    [ $(((io - _wine_boot_io_last) * 1000000 / (now - _wine_boot_io_when))) -ge 50 ]; then
    _wine_boot_busy=$((_wine_boot_busy + 1))
  fi
  _wine_boot_io_last=$io _wine_boot_io_when=$now
  WINE_BOOT_STATE="busy $_wine_boot_busy; entries $(find "$prefix" -xdev 2>/dev/null | wc -l);
    registry $(stat -c '%s' "$prefix"/*.reg 2>/dev/null | paste -sd ' ' -);
    programs $(_wine_prefix_processes "$prefix" '.' | paste -sd ' ' -)"
}

# Brings a hang of the boot of <prefix> about (FB2K_WINEBOOT_HANG): stops its
# first setup program (rundll32) with SIGSTOP once it runs, as the one seen
# hanging was. True once stopped. _wine_prefix_processes_kill ends it.
_wine_boot_hang() {
  local prefix=$1 pid
  pid=$(_wine_prefix_processes "$prefix" 'rundll32' | head -n 1)
  [ -n "$pid" ] || return 1
  kill -STOP "$pid"
  echo "  stopped the setup program of $prefix's wineboot on purpose (FB2K_WINEBOOT_HANG)" >&2
}

# Begins to make another prefix beside the session's, on a display of its
# own (or $DISPLAY with FB2K_KEEP_DISPLAY set), and returns at once: its
# wineboot (with <loader>, under WINEARCH <arch> if given) runs in the
# background until wine_prefixes_wait. Appends the prefix and its display to
# WINE_BEGUN_PREFIXES and WINE_BEGUN_DISPLAYS; wine_session_stop ends it.
#   wine_prefix_begin <loader> <prefix> [arch]
WINE_BEGUN_PREFIXES=()
WINE_BEGUN_DISPLAYS=()
_wine_boots=()
wine_prefix_begin() {
  local loader=$1 prefix=$2 arch=${3:-} display
  if [ -n "${FB2K_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then
    display=$DISPLAY
  else
    wine_display_start "$prefix" || return 1
    display=$WINE_DISPLAY
  fi
  WINE_BEGUN_PREFIXES+=("$prefix")
  WINE_BEGUN_DISPLAYS+=("$display")
  _wine_session_prefixes+=("$prefix")
  (
    export WINEPREFIX=$prefix DISPLAY=$display
    if [ -n "$arch" ]; then export WINEARCH=$arch; fi
    wine_prefix_start "$loader"
  ) &
  _wine_boots+=($!)
}

# Waits until every prefix that wine_prefix_begin began is made.
wine_prefixes_wait() {
  local pid
  for pid in "${_wine_boots[@]}"; do
    wait "$pid" || true
  done
  _wine_boots=()
}

# Whether a wineserver of <prefix> runs (each inherits WINEPREFIX from
# whoever started it).
_wine_server_alive() {
  _wine_server_pid "$1" >/dev/null
}

# The process id of the wineserver of <prefix> that runs, if one does.
_wine_server_pid() {
  local prefix=$1 pid state
  for pid in $(pgrep -x wineserver64 || true); do
    read -r _ _ state _ 2>/dev/null <"/proc/$pid/stat" || continue
    if [ "$state" != Z ] && _wine_process_in "$pid" "$prefix"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# Whether process <pid> inherited WINEPREFIX=<prefix>. Read with the shell's
# own mapfile: the boot's watch asks this of every Wine process each second.
_wine_process_in() {
  local pid=$1 prefix=$2 entry entries=()
  mapfile -d '' -t entries 2>/dev/null <"/proc/$pid/environ" || return 1
  for entry in "${entries[@]}"; do
    [ "$entry" = "WINEPREFIX=$prefix" ] && return 0
  done
  return 1
}

# The ids of the Wine processes of <prefix> (wine or qemu-i386 running it)
# whose command line matches the extended regular expression <pattern>.
# The executable is read last: it takes a program (readlink), and under load
# a start of one has taken 80 ms here.
_wine_prefix_processes() {
  local prefix=$1 pattern=$2 pid exe args=()
  for pid in $(pgrep -f 'wine|qemu-i386' || true); do
    _wine_process_in "$pid" "$prefix" || continue
    mapfile -d '' -t args 2>/dev/null <"/proc/$pid/cmdline" || continue
    [[ "${args[*]}" =~ $pattern ]] || continue
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case "${exe##*/}" in wine* | qemu-i386*) echo "$pid" ;; esac
  done
}

_wine_prefix_processes_match() {
  [ -n "$(_wine_prefix_processes "$1" "$2")" ]
}

# Ends every process of <prefix>, its wineserver included (wineboot, its
# services, a dead server's clients, which would otherwise wait for good).
_wine_prefix_processes_kill() {
  local pid
  for pid in $(_wine_prefix_processes "$1" '.'); do
    kill -9 "$pid" 2>/dev/null || true
  done
}

# Empties <prefix> for a new start, keeping only the architecture its
# registry files were marked with.
_wine_prefix_reset() {
  local prefix=$1 arch file
  arch=$(grep -m1 '^#arch=' "$prefix/system.reg" 2>/dev/null || true)
  rm -rf "$prefix"
  mkdir -p "$prefix"
  if [ -n "$arch" ]; then
    for file in system.reg user.reg userdef.reg; do
      printf 'WINE REGISTRY Version 2\n%s\n' "$arch" >"$prefix/$file"
    done
  fi
}

# A stand-in player program (one source file, shared with the tests), 64-bit
# unless the triplet says otherwise.
build_stand_in_player() {
  local out=$1 triplet=${2:-x86_64-w64-mingw32} source
  source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/helpers/fakeplayer.cpp"
  if [ ! -f "$out" ] || [ "$source" -nt "$out" ]; then
    mkdir -p "$(dirname "$out")"
    "$triplet-g++-posix" -O2 -static -mwindows -o "$out" "$source"
  fi
}

wine_run() {
  "${WINE_PRIV[@]}" "$WINE64" "$@"
}

wine_run_within() {
  local seconds=$1
  shift
  timeout --kill-after=10 "$seconds" "${WINE_PRIV[@]}" "$WINE64" "$@"
}

# The desktop's shell window for the session: a hidden stand-in (build it
# with build_stand_in_player) whose window SetShellWindow makes the shell's,
# as Explorer's is on Windows. Without one GetShellWindow is NULL under Wine,
# where every token also reads as raised, and an installer then leaves the
# start of the player it closed to the user. It also keeps the prefix's
# desktop process open between programs. Returns once the window is there
# (or after 120 s); started again whenever it ends, until wine_session_stop,
# and each end is added to $FB2K_BUILD/wine-run-restarts.log when that is set.
#   wine_desktop_shell_start RUNNER PREFIX EXE   (RUNNER: wine_run or x32_run)
wine_desktop_shell_start() {
  local runner=$1 prefix=$2 exe=$3 ready i
  ready="$prefix/drive_c/fb2k-desktop-shell.ready"
  rm -f "$ready"
  (
    # A TERM waits for the running stand-in, which wine_session_stop ends.
    trap 'exit 0' TERM
    while :; do
      "$runner" "$exe" --hidden --shell --class Fb2kDesktopShell --title fb2k-desktop-shell \
        --ready 'C:\fb2k-desktop-shell.ready' </dev/null >/dev/null 2>&1
      status=$?
      if [ -n "${FB2K_BUILD:-}" ]; then
        echo "$(date '+%F %T') desktop shell: ended with status $status, started again ($runner)" \
          >>"$FB2K_BUILD/wine-run-restarts.log"
      fi
      sleep 1
    done
  ) &
  _wine_session_shells+=($!)
  for i in $(seq 1 600); do
    [ -e "$ready" ] && return 0
    sleep 0.2
  done
  echo "the desktop shell's window of $prefix did not come within 120 s" >&2
}

wine_session_stop() {
  local prefix pid
  for pid in "${_wine_session_shells[@]}"; do
    kill "$pid" >/dev/null 2>&1 || true
  done
  for prefix in "${_wine_session_prefixes[@]}"; do
    WINEPREFIX=$prefix "$WINESERVER" -k >/dev/null 2>&1 || true
  done
  _wine_session_prefixes=()
  for pid in "${_wine_session_shells[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  _wine_session_shells=()
  for pid in "${_wine_session_pids[@]}"; do
    kill "$pid" >/dev/null 2>&1 || true
  done
  for pid in "${_wine_session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  _wine_session_pids=()
}
