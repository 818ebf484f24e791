#!/usr/bin/env bash
# Downloads, whole process, against curl: a private nginx on 127.0.0.1 serves
# one large file and five smaller ones; strandle-scan reads a capture holding
# the GET of a file's URL and saves it (--download), curl fetches the same
# URL. Single file: strandle-scan against one curl; five files: one
# strandle-scan saving all five at once against five curls at once. The tools
# take turns going first, what was written before is flushed before each
# timing, medians are reported, every saved file is checked by sha256.
#
# Usage: bench/download-compare.sh BUILD_DIR [WORKDIR]
#   BUILD_DIR  a Release build with bin/strandle-scan and bin/bench-request-capture
#   WORKDIR    files, nginx's prefix and outputs go to WORKDIR/download (outside
#              the repo); default ${TMPDIR:-/tmp}/strandle-bench
# Environment: SIZE_MIB (the large file, default 1024; the five are a quarter
# of it each), RUNS (default 3).
# Exit status: 0 goals met, 1 failure, 3 a goal missed.
set -euo pipefail
export LC_ALL=C

if (($# < 1 || $# > 2)); then
    sed -n '9,16s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
work_dir=$(realpath -m "${2:-${TMPDIR:-/tmp}/strandle-bench}/download")
case "$work_dir/" in
"$repo"/*) echo "download-compare: WORKDIR must be outside $repo" >&2; exit 2 ;;
esac
size_mib=${SIZE_MIB:-1024}
runs=${RUNS:-3}
goal_ratio=1.1
goal_memory_kib=$((64 * 1024))
scan=$build_dir/bin/strandle-scan
make_capture=$build_dir/bin/bench-request-capture
for program in "$scan" "$make_capture"; do
    [[ -x $program ]] || { echo "download-compare: $program is missing; build it first" >&2; exit 1; }
done
for tool in curl nginx /usr/bin/time sha256sum; do
    command -v "$tool" >/dev/null || { echo "download-compare: $tool is missing; run scripts/setup.sh bench" >&2; exit 1; }
done
fail() {
    echo "download-compare: $*" >&2
    exit 1
}
source "$repo/bench/private-nginx.sh"

mkdir -p "$work_dir"
nginx_pid=
cleanup() {
    if [[ -n $nginx_pid ]]; then
        kill "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

free_port

# The served files, made once and kept between runs of this script.
site=$work_dir/site/media
mkdir -p "$site"
make_file() { # name, bytes
    if [[ $(stat -c %s "$site/$1" 2>/dev/null || echo 0) != "$2" ]]; then
        head -c "$2" /dev/urandom >"$site/$1"
    fi
}
large_bytes=$((size_mib << 20))
make_file large.mp4 "$large_bytes"
five=()
for index in 1 2 3 4 5; do
    # Sizes differ, or every file after the first would be taken for a repeat.
    make_file "part$index.mp4" $((large_bytes / 4 + index))
    five+=("part$index.mp4")
done
declare -A sums
for file in large.mp4 "${five[@]}"; do
    sums[$file]=$(sha256sum <"$site/$file" | cut -d' ' -f1)
done

serve_folder "$work_dir/nginx" "$work_dir/site"

url() { echo "http://127.0.0.1:$port/media/$1"; }
"$make_capture" "$work_dir/large.pcap" "$(url large.mp4)"
five_urls=()
for file in "${five[@]}"; do five_urls+=("$(url "$file")"); done
"$make_capture" "$work_dir/five.pcap" "${five_urls[@]}"

# check FOLDER FILE...: every file saved whole.
check() {
    local folder=$1 file
    shift
    for file in "$@"; do
        [[ $(sha256sum <"$folder/$file" | cut -d' ' -f1) == "${sums[$file]}" ]] || fail "$folder/$file differs from the served file"
    done
}

# timed OUT COMMAND...: runs it, appends "seconds peak_kib" to OUT. The
# files written before are flushed first, so that no run pays for the
# write-back of another's.
timed() {
    local out=$1
    shift
    sync
    /usr/bin/time -f '%e %M' -o "$work_dir/time.tmp" "$@" >/dev/null 2>"$work_dir/stderr.tmp" \
        || { cat "$work_dir/stderr.tmp" >&2; fail "$* failed"; }
    cat "$work_dir/time.tmp" >>"$out"
}

# five_curls OUT: five curls at once; wall time and the sum of their peaks.
five_curls() {
    local out=$1 start end index pids=()
    sync
    start=$(date +%s.%N)
    for index in 0 1 2 3 4; do
        /usr/bin/time -f '%M' -o "$work_dir/curl$index.time" \
            curl -sf -o "$work_dir/curl/${five[$index]}" "${five_urls[$index]}" &
        pids+=($!)
    done
    for index in 0 1 2 3 4; do wait "${pids[$index]}" || fail "curl ${five_urls[$index]} failed"; done
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc) $(cat "$work_dir"/curl?.time | paste -sd+ | bc)" >>"$out"
}

rm -f "$work_dir"/*.results
curl_one() {
    timed "$work_dir/curl-one.results" curl -sf -o "$work_dir/curl/large.mp4" "$(url large.mp4)"
    check "$work_dir/curl" large.mp4
}
scan_one() {
    timed "$work_dir/scan-one.results" "$scan" "$work_dir/large.pcap" --download "$work_dir/scan"
    check "$work_dir/scan" large.mp4
}
curl_five() {
    five_curls "$work_dir/curl-five.results"
    check "$work_dir/curl" "${five[@]}"
}
scan_five() {
    timed "$work_dir/scan-five.results" "$scan" "$work_dir/five.pcap" --download "$work_dir/scan"
    check "$work_dir/scan" "${five[@]}"
}
fresh_folders() {
    rm -rf "$work_dir/curl" "$work_dir/scan"
    mkdir -p "$work_dir/curl"
}
# The tools take turns going first.
for ((run = 1; run <= runs; run++)); do
    fresh_folders
    if ((run % 2)); then curl_one; scan_one; else scan_one; curl_one; fi
    fresh_folders
    if ((run % 2)); then curl_five; scan_five; else scan_five; curl_five; fi
    echo "run $run of $runs done" >&2
done
rm -rf "$work_dir/curl" "$work_dir/scan"

# median FILE COLUMN
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
report() { # label, results
    printf '%-36s %8.2f s %9.1f MB\n' "$1" "$(median "$2" 1)" "$(echo "$(median "$2" 2) / 1024" | bc -l)"
}
echo "Whole process, medians of $runs runs; sha256 of every saved file checked"
echo "large file: $size_mib MiB; five files: $((size_mib / 4)) MiB each"
report "curl, large file" "$work_dir/curl-one.results"
report "strandle-scan --download, large file" "$work_dir/scan-one.results"
report "5 curls at once (memory summed)" "$work_dir/curl-five.results"
report "strandle-scan --download, five files" "$work_dir/scan-five.results"
one_ratio=$(echo "$(median "$work_dir/scan-one.results" 1) / $(median "$work_dir/curl-one.results" 1)" | bc -l)
five_ratio=$(echo "$(median "$work_dir/scan-five.results" 1) / $(median "$work_dir/curl-five.results" 1)" | bc -l)
printf 'time ratio strandle-scan / curl: large file %.2f, five files %.2f (goal <= %s)\n' "$one_ratio" "$five_ratio" "$goal_ratio"
status=0
if (($(echo "$one_ratio > $goal_ratio" | bc))); then
    echo "download-compare: goal missed: large file took $one_ratio times curl's time" >&2
    status=3
fi
for results in scan-one scan-five; do
    peak=$(median "$work_dir/$results.results" 2)
    if ((peak >= goal_memory_kib)); then
        echo "download-compare: goal missed: $results peak memory $peak KiB" >&2
        status=3
    fi
done
exit $status
