#!/usr/bin/env bash
# Photographs the installer's window on a private Xvfb display for the README:
#   scripts/screenshot.sh [--scale PERCENT] [--english] [scheme] [output.png]
# Default: brisko at 100 percent (96 DPI) into docs/installer-window.png; with
# --scale 150 (144 DPI) the default output is docs/installer-window-150.png;
# with --english (a system whose ANSI code page is 1252)
# docs/installer-window-en.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=100
english=0
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale=${2:?"--scale needs a percentage, e.g. 150"}; shift 2 ;;
    --english) english=1; shift ;;
    *) break ;;
  esac
done
case "$scale" in
  '' | *[!0-9]*) echo "screenshot: --scale takes a whole percentage, e.g. 150" >&2; exit 2 ;;
esac
default_shot="$root/docs/installer-window.png"
[ "$scale" = 100 ] || default_shot="$root/docs/installer-window-$scale.png"
[ $english = 0 ] || default_shot="${default_shot%.png}-en.png"
[ $english = 0 ] || export FB2K_DEMO_LOCALE=en_US.UTF-8
export FB2K_DEMO_SHOT="${2:-$default_shot}"
export FB2K_DEMO_DPI=$((scale * 96 / 100))
unset DISPLAY
exec "$root/scripts/demo.sh" "${1:-brisko}"
