#!/usr/bin/env bash
# Builds and runs the benchmarks: start-up and memory of the program against a
# bare Qt window on a virtual display, then the calculation figures.
# Usage: bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default -DORBEK_BENCH=ON >/dev/null
cmake --build --preset default >/dev/null

work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb"; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
chmod 0700 "$work"

echo "== Start-up: the program (to its start-up screen) against a bare Qt window"
build/bin/startup_bench build/bin/bench_first_frame_program build/bin/bench_first_frame_bare \
    "${1:-21}"
echo
echo "== Calculation"
build/bin/bench_calc --benchmark_min_time=0.2
