#!/usr/bin/env bash
# Figures of the real-time trend, measured with vantel-cli trace against
# vantel-sim (never in a test): sample-clock drift and CPU share over a 60 s
# run at the "200ms" time base, and how many channels come back fresh per
# sample at each time base on a 19200 bit/s line with 5 ms station latency.
# usage: scripts/trace_figures.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
bin=${1:-build}/bin
secs=${2:-60}
tmp=$(mktemp -d)
trap 'kill "${sim:-0}" 2>/dev/null || true; rm -rf "$tmp"' EXIT

start_sim() {  # start_sim ARGS... : sets $sim and $dev
    "$bin/vantel-sim" "$@" >"$tmp/sim.out" 2>/dev/null &
    sim=$!
    for _ in $(seq 50); do [ -s "$tmp/sim.out" ] && break; sleep 0.1; done
    dev=$(head -1 "$tmp/sim.out")
}

# Drift and CPU: 11 channels, 20 ms samples, a fast line.
start_sim --stations 1
/usr/bin/time -f "%U %S %e" -o "$tmp/time" \
    "$bin/vantel-cli" trace --port "$dev" --station 1 --channels 0,1,2,3,4,5,6,7,8,9,10 \
    --period 20 --duration "$secs" -o "$tmp/drift.csv" >"$tmp/drift.out"
kill "$sim"; wait "$sim" 2>/dev/null || true
read -r user sys wall <"$tmp/time"
awk -F, -v secs="$secs" 'NR > 1 {
        n++; slot = int($1 / 20); lag = $1 - slot * 20; sum += lag; if (lag > max) max = lag; last = $1 }
    END {
        printf "drift: %d samples in %d s at 20 ms; last sample %d ms (slot %d); lag behind slot mean %.2f ms, max %d ms\n",
            n, secs, last, int(last / 20), sum / n, max
        printf "drift: clock error over the run %.3f %% (last sample vs its slot, of the run)\n",
            100 * (last - int(last / 20) * 20) / (secs * 1000) }' "$tmp/drift.csv"
grep -E "skipped|samples" "$tmp/drift.out" | tr '\n' ' '; echo
awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN { printf "cpu: vantel-cli trace %.2f s user + %.2f s system in %.1f s = %.1f %% of one core\n", u, s, w, 100 * (u + s) / w }'

# Fresh channels per sample at each time base: 19200 bit/s, 5 ms latency.
start_sim --stations 1 --wire-speed 19200 --latency 5
for period in 20 50 100 200 500; do
    dur=$(( period < 100 ? 4 : period / 25 ))
    "$bin/vantel-cli" trace --port "$dev" --station 1 --channels 0,1,2,3,4,5,6,7,8,9,10 \
        --period "$period" --duration "$dur" --timeout 500 -o "$tmp/fresh.csv" >/dev/null
    awk -F, -v p="$period" 'NR > 2 { n++; for (i = 3; i <= NF; i += 2) if ($i != "") f++ }
        END { printf "fresh: %5d ms samples (time base %d ms): %.2f of 11 channels fresh per sample\n", p, p * 10, f / n }' "$tmp/fresh.csv"
done
