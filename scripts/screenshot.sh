#!/usr/bin/env bash
# Photographs the installer's window on a private Xvfb display for the README:
#   scripts/screenshot.sh [scheme] [output.png]   (default: brisko, docs/installer-window.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export FB2K_DEMO_SHOT="${2:-$root/docs/installer-window.png}"
unset DISPLAY
exec "$root/scripts/demo.sh" "${1:-brisko}"
