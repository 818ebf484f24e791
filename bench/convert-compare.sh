#!/usr/bin/env bash
# Times the DivX preset through the converter control (AVCCTL, the
# avformat.dll adapter, ffmpeg) against ffmpeg run directly with the same
# arguments, on a generated 60-second 640x360 Flash video, taking turns.
#
# Usage: bench/convert-compare.sh BUILD_DIR [WORKDIR]
#   BUILD_DIR  a build configured with -DSTRANDLE_BENCH=ON, bench-convert built
#   WORKDIR    where the input and the outputs go (outside the repo);
#              default ${TMPDIR:-/tmp}/strandle-bench
# Environment: ROUNDS (turns of each, default 7).
# Exit status: 0 all goals met, 1 failure, 3 a goal missed.
set -euo pipefail

if (($# < 1 || $# > 2)); then
    sed -n '6,11s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
work_dir=$(realpath -m "${2:-${TMPDIR:-/tmp}/strandle-bench}")
case "$work_dir/" in
"$repo"/*) echo "convert-compare: WORKDIR must be outside $repo" >&2; exit 2 ;;
esac
rounds=${ROUNDS:-7}
driver=$build_dir/bin/bench-convert
for program in "$driver" "$build_dir/bin/avformat.dll"; do
    [[ -x $program ]] || { echo "convert-compare: $program is missing; build with -DSTRANDLE_BENCH=ON" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "convert-compare: ffmpeg is missing; run scripts/setup.sh bench" >&2; exit 1; }

convert_dir=$work_dir/convert
mkdir -p "$convert_dir"
input=$convert_dir/minute-640x360.flv
if [[ ! -s $input ]]; then
    echo "Generating $input ..."
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc=size=640x360:rate=25:duration=60 \
        -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 \
        -ac 2 -c:v flv -b:v 1500k -c:a libmp3lame "$input"
fi
echo "Input: $(du -k "$input" | cut -f1) kB, 60 s of 640x360 Flash video; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$driver" "$input" "$convert_dir" "$rounds"
