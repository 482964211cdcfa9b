#!/usr/bin/env bash
# Builds the Debian package: a Release build of the programs alone (no tests,
# no benchmarks) in its own folder ${PKG_BUILD_DIR:-build-pkg}, then cpack.
# The last line printed is the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
PKG_BUILD_DIR=${PKG_BUILD_DIR:-build-pkg}
cmake -S . -B "$PKG_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVANTEL_TESTS=OFF -DVANTEL_BENCH=OFF -DVANTEL_FUZZ=OFF >/dev/null
cmake --build "$PKG_BUILD_DIR" -j "$(nproc)"
# Only this build's package may be reported, not one left from before.
rm -f "$PKG_BUILD_DIR"/vantel_*.deb
(cd "$PKG_BUILD_DIR" && cpack -G DEB >/dev/null)
deb=$(ls "$PKG_BUILD_DIR"/vantel_*_amd64.deb)
echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
