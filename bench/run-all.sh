#!/usr/bin/env bash
# Runs every benchmark: the in-process timings of the per-packet work, then
# the whole-process comparison with httpry, tshark and tcpdump.
#
# Usage: bench/run-all.sh BUILD_DIR [WORKDIR]  (as `make bench` does)
# The build is configured with -DSTRANDLE_BENCH=ON when it is not yet, and
# only the programs the benchmarks run are built. Exit status: that of
# scan-compare.sh (0 all goals met, 1 failure, 3 a goal missed).
set -euo pipefail

if (($# < 1 || $# > 2)); then
    echo "usage: $0 BUILD_DIR [WORKDIR]" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1

bash "$repo/scripts/setup.sh" bench
if ! grep -qx 'STRANDLE_BENCH:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRANDLE_BENCH=ON
fi
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build_dir/CMakeCache.txt"; then
    echo "run-all: warning: $build_dir is not a Release build; its timings mean little" >&2
fi
cmake --build "$build_dir" --target strandle-scan bench-make-capture bench-kernels

echo "== Per-packet work, in process (Google Benchmark) =="
"$build_dir/bin/bench-kernels" --benchmark_min_time=0.5
echo
echo "== Whole process on a 1 GB capture =="
exec "$repo/bench/scan-compare.sh" "$build_dir" "${2:-}"
