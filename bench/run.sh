#!/usr/bin/env bash
# Builds and runs the benchmarks: start-up and memory of the program against a
# bare Qt window on a virtual display, the start-up of its commands without one,
# the memory of repeated About boxes, then the image inspection and calculation
# figures.
# Usage: bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default -DORBEK_BENCH=ON >/dev/null
cmake --build --preset default >/dev/null

# No window manager: both programs start on a bare X server alike.
source scripts/virtual_display.sh
start_xvfb

echo "== Start-up: the program (to its start-up screen, then to its main window) against bare Qt windows"
source build/program.env
build/bin/startup_bench build/bench-program/$ORBEK_COMMAND build/bin/bench_first_frame_bare \
    build/bin/bench_first_frame_bare_form build/bin/bench_first_frame_bare_main_form "${1:-21}"
echo
echo "== Start-up of the commands without a window (calc, info on a sparse 2 TiB image)"
build/bin/command_startup_bench build/bin/orbek-prk "${1:-21}"
echo
echo "== One call from a script: info --json against qemu-img on a 100 MiB sparse raw disk, and a program on Qt's core alone"
build/bin/info_against_qemu_img build/bin/orbek-prk "${1:-101}" /usr/bin/qemu-img build/bin/bench_bare_core
echo
echo "== Memory: the About box opened and closed again and again"
build/bin/bench_about_box_memory
echo
echo "== Image inspection: a few sectors read, whatever the size"
build/bin/bench_image_inspection
echo
echo "== Copies of a 2000 GiB sparse raw image with a few MB of data"
(cd build && bin/bench_mend_copy)
echo
echo "== Calculation"
build/bin/bench_calc --benchmark_min_time=0.2
