# Sourced after wine-session.sh by the scripts that run the 32-bit installers:
# Debian's 32-bit Wine with the CPU emulated by qemu-i386 (docs/x32-chain.md).
# The calling script must run inside scripts/lib/x32-namespace.sh, where the
# kernel hands Wine's 32-bit loader to qemu.
#
#   x32_chain_env                      the emulator's settings, for all later processes
#   x32_prefix_start <prefix> [fresh]  a 32-bit prefix on a display of its own
#   x32_prefixes_begin <fresh or ""> <prefix>...; x32_prefixes_wait
#                                      several: the first made in the background,
#                                      the others copies of it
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
  if [ ! -f "$shims/guest_mmap.so" ] || [ ! -f "$shims/server_shift.so" ]; then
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
}

# Starts a 32-bit prefix, beside a 64-bit session or alone: its own Xvfb
# display (or $DISPLAY with FB2K_KEEP_DISPLAY set), wineserver and settings.
# Sets X32_PREFIX and X32_DISPLAY; leaves WINEPREFIX and DISPLAY as they were.
x32_prefix_start() {
  x32_prefixes_begin "${2:-}" "$1" || return 1
  x32_prefixes_wait
  X32_PREFIX=${X32_PREFIXES[-1]} X32_DISPLAY=${X32_DISPLAYS[-1]}
}

# Begins to make 32-bit prefixes, each as x32_prefix_start makes one, and
# returns at once (wine_prefix_begin): their displays run, the first
# prefix's wineboot runs in the background until x32_prefixes_wait, which
# then makes every other prefix a copy of it. One emulated boot instead of
# one per prefix: a boot costs 25 s to a minute of emulated work, and under
# load half of them hung (docs/x32-chain.md). Appends to X32_PREFIXES and
# X32_DISPLAYS, in the order given.
#   x32_prefixes_begin <fresh or ""> <prefix>...
X32_PREFIXES=()
X32_DISPLAYS=()
_x32_booted=()
_x32_copies=()
x32_prefixes_begin() {
  local fresh=$1 prefix file
  shift
  wine_env
  prefix=$1
  shift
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
  _x32_booted+=("$prefix")
  for file in "$@"; do
    rm -rf "$file"
    if [ -n "${FB2K_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then
      X32_DISPLAYS+=("$DISPLAY")
    else
      wine_display_start "$file" || return 1
      X32_DISPLAYS+=("$WINE_DISPLAY")
    fi
    X32_PREFIXES+=("$file")
    _x32_copies+=("$prefix:$file")
    _wine_session_prefixes+=("$file")
  done
}

# Waits until every prefix that x32_prefixes_begin began is made. Then
# waits until the programs that made them have ended (up to 10 s), and ends
# any left after that: under qemu a device host of wineboot's has outlived it
# stuck, and one of them then spun on a core for the whole run (seen
# 2026-12-14: 60 % of a core for 10 min; the prefix's first program starts
# its services anew anyway). Then makes the copies.
x32_prefixes_wait() {
  local prefix pids i
  wine_prefixes_wait
  for i in $(seq 1 20); do
    pids=$(for prefix in "${_x32_booted[@]}"; do _wine_prefix_processes "$prefix" '\.exe'; done 2>/dev/null)
    [ -z "$pids" ] && break
    sleep 0.5
  done
  if [ -n "$pids" ]; then
    echo "  ended what outlived the making of the 32-bit prefixes:" \
      $(for pid in $pids; do tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | sed 's/.*\\//'; done)
    # shellcheck disable=SC2086
    kill -9 $pids 2>/dev/null || true
  fi
  _x32_booted=()
  _x32_prefixes_copy || return 1
}

# Makes each copy that x32_prefixes_begin asked for: the booted prefix's
# wineserver is stopped (it writes the registry out as it ends), the folder
# copied whole with cp -a, and both servers started again. Wine finds a
# prefix's server by the folder's device and inode, so the copy is a prefix
# of its own; nothing in it names the folder (the drive links are relative).
_x32_prefixes_copy() {
  local pair from to i began=$SECONDS
  for pair in "${_x32_copies[@]}"; do
    from=${pair%%:*} to=${pair#*:}
    if _wine_server_alive "$from"; then
      WINEPREFIX=$from "$WINESERVER" -k >/dev/null 2>&1 || true
      for i in $(seq 1 100); do
        _wine_server_alive "$from" || break
        sleep 0.2
      done
      if _wine_server_alive "$from"; then
        echo "x32: the wineserver of $from did not end within 20 s; no copy made" >&2
        return 1
      fi
    fi
    rm -rf "$to"
    cp -a "$from" "$to"
    WINEPREFIX=$to wine_server_start
    WINEPREFIX=$from wine_server_start
  done
  if [ ${#_x32_copies[@]} -gt 0 ]; then
    echo "  copied the 32-bit prefix ${#_x32_copies[@]} time(s) in $((SECONDS - began)) s" >&2
  fi
  _x32_copies=()
}

x32_run() {
  WINEPREFIX=$X32_PREFIX DISPLAY=$X32_DISPLAY WINEARCH=win32 "${WINE_PRIV[@]}" "$X32_WINE" "$@"
}
