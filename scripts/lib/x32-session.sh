# Sourced after wine-session.sh by the scripts that run the 32-bit installers:
# Debian's 32-bit Wine with the CPU emulated by qemu-i386 (docs/x32-chain.md).
# The calling script must run inside scripts/lib/x32-namespace.sh, where the
# kernel hands Wine's 32-bit loader to qemu.
#
#   x32_chain_env                      the emulator's settings, for all later processes
#   x32_prefix_start <prefix> [fresh]  a 32-bit prefix on a display of its own
#   x32_prefixes_begin <fresh or ""> <prefix>...; x32_prefixes_wait
#                                      several, made side by side
#   x32_run <program.exe> [args...]    32-bit Wine in that prefix
# wine_session_stop ends it with the rest.

X32_WINE=/usr/lib/wine/wine
# Where qemu puts the guest's address 0 in its own address space. Fixed, so
# that the wineserver can find its emulated clients' memory.
X32_GUEST_BASE=0x10000000000

# Exports the emulator's settings: every emulated process gets the guest base
# and the mmap library; every wineserver started from here on gets the
# address shift (which leaves native clients alone).
x32_chain_env() {
  local shims
  shims="${FB2K_DEPS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/.deps}/x32"
  if [ ! -f "$shims/guest_mmap.so" ] || [ ! -f "$shims/server_shift.so" ] || [ ! -f "$shims/boot_event.exe" ]; then
    echo "x32: $shims lacks the chain's libraries; run scripts/setup.sh" >&2
    return 1
  fi
  if [ -z "${FB2K_X32_NAMESPACE:-}" ]; then
    echo "x32: run this inside scripts/lib/x32-namespace.sh" >&2
    return 1
  fi
  # Wine's background processes crash now and then under qemu; no core files
  # of 100 MB and more in the caller's folder.
  ulimit -S -c 0
  export QEMU_GUEST_BASE=$X32_GUEST_BASE
  export QEMU_SET_ENV="LD_PRELOAD=$shims/guest_mmap.so"
  export WINE_SERVER_PRELOAD="$shims/server_shift.so"
  X32_BOOT_EVENT="$shims/boot_event.exe"
}

# Starts a 32-bit prefix, beside a 64-bit session or alone: its own Xvfb
# display (or $DISPLAY with FB2K_KEEP_DISPLAY set), wineserver and settings.
# Sets X32_PREFIX and X32_DISPLAY; leaves WINEPREFIX and DISPLAY as they were.
x32_prefix_start() {
  x32_prefixes_begin "${2:-}" "$1" || return 1
  x32_prefixes_wait
  X32_PREFIX=${X32_PREFIXES[-1]} X32_DISPLAY=${X32_DISPLAYS[-1]}
}

# Begins to make 32-bit prefixes side by side, each as x32_prefix_start
# makes one, and returns at once (wine_prefix_begin): their displays run,
# their wineboots run in the background until x32_prefixes_wait. Appends to
# X32_PREFIXES and X32_DISPLAYS, in the order given.
#   x32_prefixes_begin <fresh or ""> <prefix>...
X32_PREFIXES=()
X32_DISPLAYS=()
x32_prefixes_begin() {
  local fresh=$1 prefix file
  shift
  wine_env
  for prefix in "$@"; do
    if [ "$fresh" = fresh ]; then rm -rf "$prefix"; fi
    mkdir -p "$prefix"
    # The wineserver marks a prefix it starts first as 64-bit, which the
    # 32-bit loader refuses; marked here first, it stays 32-bit.
    if [ ! -f "$prefix/system.reg" ]; then
      for file in system.reg user.reg userdef.reg; do
        printf 'WINE REGISTRY Version 2\n#arch=win32\n' >"$prefix/$file"
      done
    fi
    wine_prefix_begin "$X32_WINE" "$prefix" win32 || return 1
    X32_PREFIXES+=("${WINE_BEGUN_PREFIXES[-1]}")
    X32_DISPLAYS+=("${WINE_BEGUN_DISPLAYS[-1]}")
  done
}

# Waits until every prefix that x32_prefixes_begin began is made, and starts
# in each the program that holds its boot event for the rest of the session
# (tools/x32/boot_event.c: without it the next program to find the event
# gone, once services.exe has ended, would boot the prefix again, unwatched).
# Then waits until the programs that made them have ended (up to 10 s), and
# ends any left after that: under qemu a device host of wineboot's has
# outlived it stuck, and one of them then spun on a core for the whole run
# (seen 2026-12-14: 60 % of a core for 10 min). A service that a program
# needs later is started again on demand, without a boot.
X32_BOOT_EVENT=""
x32_prefixes_wait() {
  local prefix pids i
  wine_prefixes_wait
  for i in "${!X32_PREFIXES[@]}"; do
    _x32_boot_event_hold "${X32_PREFIXES[$i]}" "${X32_DISPLAYS[$i]}"
  done
  for i in $(seq 1 20); do
    pids=$(for prefix in "${X32_PREFIXES[@]}"; do _x32_leftovers "$prefix"; done 2>/dev/null)
    [ -z "$pids" ] && return 0
    sleep 0.5
  done
  echo "  ended what outlived the making of the 32-bit prefixes:" \
    $(for pid in $pids; do tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | sed 's/.*\\//'; done)
  # shellcheck disable=SC2086
  kill -9 $pids 2>/dev/null || true
}

# Starts the holder of <prefix>'s boot event (on <display>) and waits until
# it holds the event (up to 120 s); says so when it does not.
_x32_boot_event_hold() {
  local prefix=$1 display=$2 log i
  log="$prefix.boot-event.log"
  rm -f "$log"
  WINEPREFIX=$prefix DISPLAY=$display WINEARCH=win32 "${WINE_PRIV[@]}" "$X32_WINE" "$X32_BOOT_EVENT" \
    </dev/null >"$log" 2>&1 &
  _wine_session_pids+=($!)
  for i in $(seq 1 600); do
    if grep -q '^holding the boot event' "$log" 2>/dev/null; then return 0; fi
    if grep -q '^no boot event\|^the boot event is not set' "$log" 2>/dev/null; then break; fi
    sleep 0.2
  done
  echo "  the boot event of $prefix is not held; a later program may boot it again:" \
    "$(tr -d '\r' <"$log" 2>/dev/null | head -n 3)" >&2
}

# The programs of <prefix> that its making left behind: every one but the
# holder of its boot event.
_x32_leftovers() {
  local pid
  for pid in $(_wine_prefix_processes "$1" '\.exe'); do
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q 'boot_event\.exe' || echo "$pid"
  done
}

x32_run() {
  WINEPREFIX=$X32_PREFIX DISPLAY=$X32_DISPLAY WINEARCH=win32 "${WINE_PRIV[@]}" "$X32_WINE" "$@"
}
