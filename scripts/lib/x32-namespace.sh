#!/usr/bin/env bash
# Runs a command where 32-bit Linux programs (Wine's 32-bit loader) start
# under qemu-i386-static, without registering anything for the whole machine:
# the command runs in a private user and mount namespace whose own
# binfmt_misc instance (Linux 6.7 and later) holds one entry, i386 ELF ->
# qemu-i386-static. Every process started from the command inherits it; the
# entry goes when the last of them ends. docs/x32-chain.md explains why.
#   scripts/lib/x32-namespace.sh <command> [args...]
set -euo pipefail

qemu=/usr/bin/qemu-i386-static

if [ "${1:-}" != --inside ]; then
  [ -x "$qemu" ] || { echo "x32-namespace: $qemu is missing; run scripts/setup.sh" >&2; exit 1; }
  exec unshare --user --map-root-user --mount --propagation private "$0" --inside "$@"
fi
shift

binfmt=/proc/sys/fs/binfmt_misc
if ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
  echo "x32-namespace: cannot mount a private binfmt_misc (Linux 6.7 or later is needed)" >&2
  exit 1
fi
# ELF, 32-bit, little-endian, executable or shared object, machine 3 (i386).
# F: the kernel opens qemu now, so the entry works in any mount namespace.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf '%s' ":fb2k-i386:M::$magic:$mask:$qemu:F" >"$binfmt/register"
export FB2K_X32_NAMESPACE=1
exec "$@"
