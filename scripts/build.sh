#!/usr/bin/env bash
# Configures and builds Vantel into ${BUILD_DIR:-build}. Extra arguments go to
# "cmake --build" (for example --target vantel-cli).
#
# The one default build type of the program folder: the demo
# (scripts/run-demo.sh) and the test run (scripts/test.sh) both build through
# this script, so whichever runs second finds the folder up to date instead
# of configuring it anew and compiling everything again. Release, because
# the package's Release build can then reuse the main build's objects.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" "$@"
