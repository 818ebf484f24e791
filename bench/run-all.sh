#!/usr/bin/env bash
# Runs every benchmark: the in-process timings of the per-packet work, the
# whole-process comparison with httpry, tshark and tcpdump, then live capture
# on loopback under load (needs root or CAP_NET_RAW), then a conversion
# through the converter control against ffmpeg alone, then downloads against
# curl: strandle-scan --download, and five jobs of the download list at once.
#
# Usage: bench/run-all.sh BUILD_DIR [WORKDIR]  (as `make bench` does)
# The build is configured with -DSTRANDLE_BENCH=ON when it is not yet, and
# only the programs the benchmarks run are built. Exit status: 0 all goals
# met, 1 a benchmark failed, 3 a goal missed (the worst of scan-compare.sh,
# live-capture.sh, convert-compare.sh, download-compare.sh and
# jobs-compare.sh, failure first).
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
cmake --build "$build_dir" --target strandle-scan strandle-capture-helper bench-make-capture bench-kernels \
    bench-convert avformat.dll bench-request-capture bench-jobs

echo "== Per-packet work, in process (Google Benchmark) =="
"$build_dir/bin/bench-kernels" --benchmark_min_time=0.5
echo
echo "== Whole process on a 1 GB capture =="
compare_status=0
"$repo/bench/scan-compare.sh" "$build_dir" "${2:-}" || compare_status=$?
echo
echo "== Live capture on loopback under load =="
live_status=0
"$repo/bench/live-capture.sh" "$build_dir" "${2:-}" || live_status=$?
echo
echo "== Conversion: the DivX preset through AVCCTL against ffmpeg alone =="
convert_status=0
"$repo/bench/convert-compare.sh" "$build_dir" "${2:-}" || convert_status=$?
echo
echo "== Downloads: strandle-scan --download against curl =="
download_status=0
"$repo/bench/download-compare.sh" "$build_dir" "${2:-}" || download_status=$?
echo
echo "== Five downloads at once: the download list's jobs and strandle-scan --download against five curls =="
jobs_status=0
"$repo/bench/jobs-compare.sh" "$build_dir" "${2:-}" || jobs_status=$?
statuses=("$compare_status" "$live_status" "$convert_status" "$download_status" "$jobs_status")
for status in 1 3; do
    for result in "${statuses[@]}"; do
        if ((result == status)); then exit "$status"; fi
    done
done
# Anything else (a usage error, say) is passed on as it came.
for result in "${statuses[@]}"; do
    if ((result != 0)); then exit "$result"; fi
done
exit 0
