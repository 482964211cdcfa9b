#!/usr/bin/env bash
# Installs what is missing, builds, and runs Vantel's main job on its
# embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BIN=${BUILD_DIR:-build}/bin
# With a display the desktop program starts in demo mode (it answers from
# built-in data instead of the line); without one the command-line program
# shows the sample parameter set instead.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$BIN/vantel" /D "$BIN/Data/Sample.prm"
fi
echo "run-demo: no display available (DISPLAY and WAYLAND_DISPLAY are unset); showing the sample with vantel-cli instead"
exec "$BIN/vantel-cli" show "$BIN/Data/Sample.prm"
