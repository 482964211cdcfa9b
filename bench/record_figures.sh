#!/usr/bin/env bash
# The flight recorder's cost: vantel-cli record with all 11 channels every
# 20 ms against vantel-sim, for DURATION seconds (default 600). Every
# INTERVAL seconds (default 10) it prints the recorder's resident memory
# and its CPU share of one core since the start, read from /proc; at the end
# the overall CPU share, the RSS range and its slope (least squares, kB per
# hour). A report, not a test: its figures depend on the machine.
#
# usage: bench/record_figures.sh [BUILD_BIN] [DURATION] [INTERVAL]
set -euo pipefail
bin=${1:-build/bin}
duration=${2:-600}
interval=${3:-10}
work=$(mktemp -d)
cleanup() {
    [ -n "${rec:-}" ] && kill -INT "$rec" 2>/dev/null && wait "$rec" 2>/dev/null || true
    [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$bin/vantel-sim" --stations 1 >"$work/sim.out" 2>/dev/null &
sim=$!
until [ -s "$work/sim.out" ]; do sleep 0.1; done
"$bin/vantel-cli" record --port "$(head -n1 "$work/sim.out")" --station 1 --channels 0,1,2,3,4,5,6,7,8,9,10 \
    --period 20 --pre 5 --post 5 -o "$work/incidents" >"$work/out" 2>"$work/err" &
rec=$!
hz=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
sleep 2  # past the identification
t0=$(date +%s.%N)
c0=$(cpu_of "$rec")
echo "seconds,rss_kB,cpu_percent_of_one_core"
samples="$work/samples"
: >"$samples"
end=$(awk -v t="$t0" -v d="$duration" 'BEGIN {printf "%.3f", t + d}')
while :; do
    now=$(date +%s.%N)
    kill -0 "$rec" 2>/dev/null || { echo "vantel-cli record ended early:"; cat "$work/err"; exit 1; }
    c=$(cpu_of "$rec")
    r=$(rss_of "$rec")
    line=$(awk -v t="$now" -v t0="$t0" -v c="$c" -v c0="$c0" -v hz="$hz" -v r="$r" \
        'BEGIN {e = t - t0; printf "%.0f,%d,%.2f", e, r, (e > 0 ? 100 * (c - c0) / hz / e : 0)}')
    echo "$line"
    echo "$line" >>"$samples"
    if awk -v t="$now" -v e="$end" 'BEGIN {exit !(t >= e)}'; then break; fi
    sleep "$interval"
done
awk -F, '{n++; x += $1; y += $2; xy += $1 * $2; xx += $1 * $1; if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2; cpu = $3}
    END {slope = (n * xy - x * y) / (n * xx - x * x); printf "cpu %.2f %% of one core over %d s; rss %d..%d kB; slope %.1f kB/h\n", cpu, $1, min, max, slope * 3600}' "$samples"
