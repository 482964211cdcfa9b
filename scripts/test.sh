#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit,
# end-to-end and GUI tests under ctest, the Debian package built and run from
# a scratch root, each fuzz target for a short, fixed time, then the tests
# again in two sanitizer builds of their own (AddressSanitizer with
# UndefinedBehaviorSanitizer, and ThreadSanitizer).
#
# Each stage is timed. A failing stage does not stop the later ones, so one
# run shows every fault, but the script exits non-zero if any stage failed.
# The last line counts the ctest results of all stages and the package test.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
ASAN_DIR=${ASAN_DIR:-build-asan}
TSAN_DIR=${TSAN_DIR:-build-tsan}
JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A compiler cache of this run's own (emptied with the run): the package's
# Release build then reuses the objects of the main build (a Release build by
# scripts/build.sh's default) instead of compiling every file a second time.
if command -v ccache >/dev/null; then
  export CCACHE_DIR="$WORK/ccache" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
status=0
last_rc=0
timings=()

# stage NAME COMMAND...: runs one stage in a subshell with "set -e" in force
# (inside an "if" bash would ignore it), times it and remembers a failure.
stage() {
  local name=$1 t0=$SECONDS rc
  shift
  echo "== $name"
  set +e
  (set -euo pipefail; "$@")
  rc=$?
  set -e
  local result=ok
  last_rc=$rc
  if ((rc != 0)); then result="FAILED (exit $rc)"; status=1; fi
  timings+=("$(printf '%-12s %5d s  %s' "$name" $((SECONDS - t0)) "$result")")
  echo "== $name: $result after $((SECONDS - t0)) s"
}

# run_ctest LOGNAME DIR [ctest options]: ctest's output also goes to a log,
# from which the closing line counts the results.
run_ctest() {
  local log=$WORK/$1.ctest dir=$2
  shift 2
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 300 "$@" | tee "$log"
}

fuzz() {
  # Fuzzing needs clang's libFuzzer; a separate build keeps the sanitizers out
  # of the program folder.
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTEL_FUZZ=ON -DVANTEL_GUI=OFF -DVANTEL_TESTS=OFF -DVANTEL_BENCH=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
  # Only the fuzz targets: the programs and libraries they do not use would
  # only cost build time.
  local targets=()
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target "${targets[@]}"
  for f in "$FUZZ_DIR"/fuzz/fuzz_*; do
    name=$(basename "$f")
    corpus="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "fuzz: $name for ${FUZZ_SECONDS:-15} s"
    "$f" -max_total_time="${FUZZ_SECONDS:-15}" -max_len=8192 -timeout=10 "$work" 2>&1 | tail -n 3
    rm -rf "$work"
  done
}

# sanitizer_build DIR FLAGS [targets]: a build of its own without the GUI and
# the benchmarks, which the sanitizers would only slow down. -O1 with line
# tables only: the usual optimisation for sanitizers, reports still name
# file and line, and the build takes far less time than with full debug
# information.
sanitizer_build() {
  local dir=$1 flags=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DVANTEL_GUI=OFF -DVANTEL_BENCH=OFF -DVANTEL_TESTS=ON \
    -DCMAKE_C_FLAGS="-O1 -g1 $flags" -DCMAKE_CXX_FLAGS="-O1 -g1 $flags" >/dev/null
  # Targets asked for by name that this build (without the Qt parts) does
  # not have, such as the tests of the commands that lay out pages, are left
  # out rather than failing the build.
  local known a args=()
  known=$(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*\):.*/\1/p')
  for a in "$@"; do
    if [[ $a == -* ]] || grep -qxF -- "$a" <<<"$known"; then
      args+=("$a")
    else
      echo "sanitizer build: no target $a without the Qt parts; left out"
    fi
  done
  cmake --build "$dir" -j "$JOBS" "${args[@]}"
}

# sanitizer_tests LOGNAME DIR [ctest options]: every sanitizer report halts
# its program and also lands in a file, so a report fails the stage even when
# it came from a child process (vantel-sim, vantel-cli) whose exit status a
# test does not look at. The instrumented programs run several times slower,
# and the end-to-end tests wait on the wall clock (reply time-outs of 150 ms
# between two processes), so a failed test gets a second try; a report in
# the first try still fails the stage.
sanitizer_tests() {
  local name=$1 dir=$2 reports=$WORK/$1-reports
  shift 2
  mkdir -p "$reports"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan"
  local rc=0
  run_ctest "$name" "$dir" --repeat until-pass:2 "$@" || rc=$?
  if compgen -G "$reports/*" >/dev/null; then
    echo "$name: sanitizer reports:"
    for r in "$reports"/*; do echo "--- $(basename "$r")"; cat "$r"; done
    rc=1
  fi
  return "$rc"
}

# Runs the demo command's build step (scripts/run-demo.sh calls
# scripts/build.sh with no options) and fails if it compiled or linked
# anything. Counts as one test.
demo_build_is_up_to_date() {
  local out
  out=$(env -u BUILD_TYPE bash scripts/build.sh 2>&1)
  printf '%s\n' "$out"
  if ! grep -qx 'ninja: no work to do.' <<<"$out"; then
    echo "rebuild: the demo's build step did work after the test run's build (see above)"
    return 1
  fi
}

# The test programs of some test folders (named <folder>_<file> by
# tests/<folder>/CMakeLists.txt), so a build can leave the others out.
test_targets() {
  local d f
  for d in "$@"; do
    for f in tests/"$d"/test_*.cpp; do
      [ -e "$f" ] && echo "${d}_$(basename "$f" .cpp)"
    done
  done
}

stage setup bash scripts/setup.sh
stage build bash scripts/build.sh
# The demo command builds the same program folder through the same script:
# after the test run's build it must find nothing to compile, or a newcomer
# who runs both README commands pays for two full builds.
stage rebuild demo_build_is_up_to_date
rebuild_rc=$last_rc
stage ctest run_ctest main "$BUILD_DIR"
# The GUI tests again with the fonts that common packages bring along
# (ImageMagick and poppler pull them in): PostScript families and a CJK
# fallback with other metrics. Windows take their sizes from the font, so a
# machine with more fonts than ours must pass as well.
gui_fonts() {
  bash scripts/setup.sh fonts-urw-base35 fonts-droid-fallback fonts-noto-mono
  run_ctest gui-fonts "$BUILD_DIR" -L gui
}
stage gui-fonts gui_fonts
# The Debian package: a Release build of its own, unpacked into a scratch
# root and run from there with a fresh HOME. Counts as one test.
stage package bash tests/package/package_test.sh
package_rc=$last_rc
if ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  stage fuzz fuzz
fi

# AddressSanitizer and UndefinedBehaviorSanitizer on every test that runs
# without the GUI: model, link, jobs, port, end-to-end and cli.
ASAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
stage asan-build sanitizer_build "$ASAN_DIR" "$ASAN_FLAGS"
stage asan-tests sanitizer_tests asan "$ASAN_DIR"

# ThreadSanitizer on the tests that run the threads: the port's watch thread,
# the engine's sender thread, and the jobs and end-to-end tests on top.
TSAN_LABELS=(link port jobs e2e)
mapfile -t tsan_targets < <(test_targets "${TSAN_LABELS[@]}")
stage tsan-build sanitizer_build "$TSAN_DIR" "-fsanitize=thread" \
  --target vantel_data "${tsan_targets[@]}"
# Left out: the test that stops vantel-sim with SIGINT and SIGTERM. Under
# TSan a signal sent the moment the simulator has printed its path is now and
# then never handled (seen: the simulator polling on, its stop flag unset,
# also with the signal sent to its main thread alone); not a matter of time,
# so a longer wait does not help. Without TSan it passes in the main and
# ASan stages.
stage tsan-tests sanitizer_tests tsan "$TSAN_DIR" -L "^($(IFS='|'; echo "${TSAN_LABELS[*]}"))\$" \
  -E '^CliLink\.SimulatorStopsOnInterruptAndTerminate$'

echo "stage durations ($JOBS cores):"
printf '  %s\n' "${timings[@]}"

# One closing line for the whole run (the later stages hide ctest's); the
# package and the demo's rebuild count as one test each.
passed=$(( (package_rc == 0 ? 1 : 0) + (rebuild_rc == 0 ? 1 : 0) ))
failed=$(( (package_rc == 0 ? 0 : 1) + (rebuild_rc == 0 ? 0 : 1) ))
for log in "$WORK"/*.ctest; do
  [ -e "$log" ] || continue
  total=$(grep -oE 'tests failed out of [0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  bad=$(grep -oE '[0-9]+ tests failed out of' "$log" | grep -oE '^[0-9]+' || echo 0)
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
echo "tests: $passed passed, $failed failed"
exit "$status"
