#!/usr/bin/env bash
# Photographs the installer's window on a private Xvfb display for the README:
#   scripts/screenshot.sh [--scale PERCENT] [scheme] [output.png]
# Default: brisko at 100 percent (96 DPI) into docs/installer-window.png; with
# --scale 150 (144 DPI) the default output is docs/installer-window-150.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=100
if [ "${1:-}" = --scale ]; then
  scale=${2:?"--scale needs a percentage, e.g. 150"}
  shift 2
fi
case "$scale" in
  '' | *[!0-9]*) echo "screenshot: --scale takes a whole percentage, e.g. 150" >&2; exit 2 ;;
esac
default_shot="$root/docs/installer-window.png"
[ "$scale" = 100 ] || default_shot="$root/docs/installer-window-$scale.png"
export FB2K_DEMO_SHOT="${2:-$default_shot}"
export FB2K_DEMO_DPI=$((scale * 96 / 100))
unset DISPLAY
exec "$root/scripts/demo.sh" "${1:-brisko}"
