#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit,
# end-to-end and GUI tests under ctest, then each fuzz target for a short,
# fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
CTEST_LOG=$(mktemp)
trap 'rm -f "$CTEST_LOG"' EXIT
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300 | tee "$CTEST_LOG"

# The Debian package: a Release build of its own, unpacked into a scratch
# root and run from there with a fresh HOME. Counts as one test.
pkg_start=$SECONDS
if bash tests/package/package_test.sh; then pkg_ok=1; else pkg_ok=0; fi
echo "package stage: $((SECONDS - pkg_start)) s"

# Fuzzing needs clang's libFuzzer; a separate build keeps the sanitizers out
# of the program folder.
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
if ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTEL_FUZZ=ON -DVANTEL_GUI=OFF -DVANTEL_TESTS=OFF -DVANTEL_BENCH=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
  cmake --build "$FUZZ_DIR" -j "$(nproc)"
  for f in "$FUZZ_DIR"/fuzz/fuzz_*; do
    name=$(basename "$f")
    corpus="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "fuzz: $name for ${FUZZ_SECONDS:-20} s"
    "$f" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=8192 -timeout=10 "$work" 2>&1 | tail -n 3
    rm -rf "$work"
  done
fi

# One closing line for the whole run (the fuzz output above hides ctest's).
total=$(grep -oE 'tests failed out of [0-9]+' "$CTEST_LOG" | grep -oE '[0-9]+$' || echo 0)
failed=$(grep -oE '[0-9]+ tests failed out of' "$CTEST_LOG" | grep -oE '^[0-9]+' || echo 0)
echo "tests: $((total - failed + pkg_ok)) passed, $((failed + 1 - pkg_ok)) failed"
