#!/usr/bin/env bash
# Starts the shipped 32-bit installer (dist/<scheme>-installer.exe, default
# brisko) by hand, as scripts/demo.sh does with the 64-bit twin: 32-bit Wine
# with the CPU emulated by qemu-i386 (docs/x32-chain.md).
#   scripts/demo32.sh [scheme]
exec "$(dirname "$0")/demo.sh" --x32 "$@"
