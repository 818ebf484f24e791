#!/usr/bin/env bash
# Times strandle-scan against httpry, tshark, tcpdump (libpcap reading and
# writing the capture without looking inside) and cat (the page-cache floor)
# on one large synthetic capture, whole process each, and checks that
# strandle-scan finds exactly the media URLs the generator put in.
#
# Usage: bench/scan-compare.sh BUILD_DIR [WORKDIR]
#   BUILD_DIR  a build configured with -DSTRANDLE_BENCH=ON, its programs built
#   WORKDIR    where the capture and the tools' outputs go (outside the repo);
#              default ${TMPDIR:-/tmp}/strandle-bench
# Environment: REPS (runs of each quick tool, default 7), TSHARK_REPS
# (default 1; 0 skips tshark), PACKETS (default 1000000), RUN_LIMIT (seconds
# one run may take before it is stopped, default 600).
# Exit status: 0 all goals met, 1 failure or wrong URLs, 3 a goal missed.
set -euo pipefail
# Decimal points, not commas, in the times that awk reads.
export LC_ALL=C

if (($# < 1 || $# > 2)); then
    sed -n '7,15s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
work_dir=$(realpath -m "${2:-${TMPDIR:-/tmp}/strandle-bench}")
# A gigabyte of capture must never end up in the repository.
case "$work_dir/" in
"$repo"/*) echo "scan-compare: WORKDIR must be outside $repo" >&2; exit 2 ;;
esac
mkdir -p "$work_dir"

reps=${REPS:-7}
tshark_reps=${TSHARK_REPS:-1}
packets=${PACKETS:-1000000}
run_limit=${RUN_LIMIT:-600}
scan=$build_dir/bin/strandle-scan
generator=$build_dir/bin/bench-make-capture
for program in "$scan" "$generator"; do
    [[ -x $program ]] || { echo "scan-compare: $program is missing; build with -DSTRANDLE_BENCH=ON" >&2; exit 1; }
done
for tool in httpry tshark tcpdump /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "scan-compare: $tool is missing; run scripts/setup.sh bench" >&2; exit 1; }
done

capture=$work_dir/mix-$packets.pcap
expected=$work_dir/mix-$packets-urls.txt
# A rebuilt generator may write other bytes, so its capture is made again.
if [[ ! -s $capture || ! -s $expected || $generator -nt $capture ]]; then
    echo "Generating $capture ..."
    "$generator" "$capture" "$expected" "$packets"
fi
# Every tool then reads from memory, not from the disk.
cat "$capture" >/dev/null
echo "Capture: $(du -m "$capture" | cut -f1) MB, $packets packets, $(wc -l <"$expected") media URLs"

declare -A seconds_of memory_of runs_of

# measure NAME COMMAND...: one run, stdout into WORKDIR/NAME.out (a few MB
# at most, the same small cost for every tool, and it lets the results be
# checked), or into $OUT when set (cat's gigabyte goes to /dev/null); records wall seconds and peak RSS in kB. The wall time is taken
# here to the microsecond (time(1) gives hundredths, coarse for half-second
# runs); starting timeout and time adds the same millisecond or two to each.
measure() {
    local name=$1
    shift
    rm -f "$work_dir/$name".*
    local start=$EPOCHREALTIME
    if ! timeout "$run_limit" /usr/bin/time -f '%M' -o "$work_dir/$name.time" "$@" \
        >"${OUT:-$work_dir/$name.out}" 2>"$work_dir/$name.err"; then
        echo "scan-compare: $name failed or ran over ${run_limit}s:" >&2
        tail -5 "$work_dir/$name.err" >&2
        exit 1
    fi
    local end=$EPOCHREALTIME peak
    read -r peak <"$work_dir/$name.time"
    seconds_of[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') "
    memory_of[$name]+="$peak "
    runs_of[$name]=$((${runs_of[$name]:-0} + 1))
}

median() {
    tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
        print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# Two cores leave no room: other work running meanwhile shows in the timings.
# cpu_ticks prints the CPU time used on the whole machine, then the time used
# by this script and its finished children (all processes timed here).
cpu_ticks() {
    awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 }' /proc/stat
    sed 's/.*) //' "/proc/$$/stat" | awk '{ print $12 + $13 + $14 + $15 }'
}
mapfile -t ticks_before < <(cpu_ticks)
start_all=$EPOCHREALTIME

# The quick tools take turns, so that any slow spell of the machine falls on
# all of them alike.
for ((i = 1; i <= reps; i++)); do
    echo "Round $i of $reps ..."
    measure strandle-scan "$scan" "$capture"
    # httpry appends to its log; measure removes the old one first.
    measure httpry httpry -q -r "$capture" -o "$work_dir/httpry.log"
    measure tcpdump tcpdump -r "$capture" -w /dev/null
    # The page-cache floor: the bytes read and nothing else.
    OUT=/dev/null measure cat cat "$capture"
done
mapfile -t ticks_after < <(cpu_ticks)
others=$(awk -v all=$((ticks_after[0] - ticks_before[0])) -v ours=$((ticks_after[1] - ticks_before[1])) \
    -v hz="$(getconf CLK_TCK)" -v wall="$(awk -v a="$start_all" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" \
    'BEGIN { share = (all - ours) / hz / wall * 100; printf "%.0f", share < 0 ? 0 : share }')
echo "Other work on the machine during those rounds: ${others}% of one core$( ((others > 10)) && echo " (expect noisy timings)")"
for ((i = 1; i <= tshark_reps; i++)); do
    echo "tshark run $i of $tshark_reps (slow) ..."
    # -n: no name look-ups, so nothing goes to the network.
    measure tshark tshark -n -r "$capture" -Y http.request -T fields -e http.host -e http.request.uri
done

echo
printf '%-14s %10s %13s %9s %5s  %s\n' tool "median s" "range s" "peak MB" runs "what it printed"
for name in strandle-scan httpry tshark tcpdump cat; do
    [[ -n ${runs_of[$name]:-} ]] || continue
    case $name in
    strandle-scan) printed="$(wc -l <"$work_dir/$name.out") media URLs" ;;
    httpry) printed="$(grep -c $'\t>\t' "$work_dir/httpry.log" || true) requests, $(grep -c $'\t<\t' "$work_dir/httpry.log" || true) responses (ports 80, 8080 only)" ;;
    tshark) printed="$(wc -l <"$work_dir/$name.out") requests" ;;
    tcpdump) printed="(copies the capture)" ;;
    cat) printed="(reads the capture)" ;;
    esac
    range=$(tr ' ' '\n' <<<"${seconds_of[$name]}" | grep . | sort -g |
        awk '{ v[NR] = $1 } END { print (NR > 1 ? v[1] "-" v[NR] : v[1]) }')
    printf '%-14s %10.3f %13s %9.1f %5d  %s\n' "$name" "$(median "${seconds_of[$name]}")" "$range" \
        "$(awk -v kb="$(median "${memory_of[$name]}")" 'BEGIN { print kb / 1024 }')" "${runs_of[$name]}" "$printed"
done
echo

scan_s=$(median "${seconds_of[strandle-scan]}")
scan_mb=$(awk -v kb="$(median "${memory_of[strandle-scan]}")" 'BEGIN { printf "%.1f", kb / 1024 }')
floor_ratio=$(awk -v a="$scan_s" -v b="$(median "${seconds_of[tcpdump]}")" 'BEGIN { printf "%.2f", a / b }')
httpry_ratio=$(awk -v a="$(median "${seconds_of[httpry]}")" -v b="$scan_s" 'BEGIN { printf "%.2f", a / b }')

status=0
# goal TEXT HOLDS: prints one verdict line; a missed goal sets exit status 3.
goal() {
    if (($2)); then
        echo "  met     $1"
    else
        echo "  MISSED  $1"
        status=3
    fi
}
echo "Goals:"
goal "strandle-scan / tcpdump = ${floor_ratio}x (at most 0.6x)" "$(awk -v r="$floor_ratio" 'BEGIN { print (r <= 0.6) }')"
goal "httpry / strandle-scan = ${httpry_ratio}x (at least 4x)" "$(awk -v r="$httpry_ratio" 'BEGIN { print (r >= 4) }')"
goal "strandle-scan peak memory = ${scan_mb} MB (under 32 MB)" "$(awk -v m="$scan_mb" 'BEGIN { print (m < 32) }')"
echo

if cmp -s "$expected" "$work_dir/strandle-scan.out"; then
    echo "URL check: PASS ($(wc -l <"$expected") URLs, identical to the generated list)"
else
    echo "URL check: FAIL (strandle-scan printed $(wc -l <"$work_dir/strandle-scan.out") lines," \
        "the generator listed $(wc -l <"$expected"); first differences:)"
    diff "$expected" "$work_dir/strandle-scan.out" | head -10 || true
    status=1
fi
exit "$status"
