#!/usr/bin/env bash
# Installs what is missing, builds, and runs Vantel's main job on its
# embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BIN=${BUILD_DIR:-build}/bin
exec "$BIN/vantel-cli" show "$BIN/Data/Sample.prm"
