#!/usr/bin/env bash
# Five large downloads at once, whole process, three ways: five curls
# started together, bench-jobs (the download list in a tree view, the
# scheduler and five jobs, as the main window runs them) and strandle-scan
# --download reading a capture of the five GETs. A private nginx on
# 127.0.0.1 serves the five files. The tools take turns going first, what
# was written before is flushed before each timing, and each tool's files
# are checked against the served ones, then deleted before the next tool runs.
#
# Usage: bench/jobs-compare.sh BUILD_DIR [WORKDIR]
#   BUILD_DIR  a Release build with bin/bench-jobs, bin/strandle-scan and
#              bin/bench-request-capture
#   WORKDIR    files, nginx's prefix and outputs go to WORKDIR/jobs (outside
#              the repo); default ${TMPDIR:-/tmp}/strandle-bench
# Environment: SIZE_MIB (each file, default 1024; lowered when the disk has
# no room for five served and five saved), ROUNDS (default 2), RUN_LIMIT
# (seconds one tool may take, default 600).
# Exit status: 0 goals met, 1 failure, 3 a goal missed.
set -euo pipefail
export LC_ALL=C

if (($# < 1 || $# > 2)); then
    sed -n '10,18s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
work_dir=$(realpath -m "${2:-${TMPDIR:-/tmp}/strandle-bench}/jobs")
case "$work_dir/" in
"$repo"/*) echo "jobs-compare: WORKDIR must be outside $repo" >&2; exit 2 ;;
esac
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-2}
run_limit=${RUN_LIMIT:-600}
goal_ratio=1.15
goal_memory_kib=$((150 * 1024))
goal_late_ms=50
jobs_program=$build_dir/bin/bench-jobs
scan=$build_dir/bin/strandle-scan
make_capture=$build_dir/bin/bench-request-capture
for program in "$jobs_program" "$scan" "$make_capture"; do
    [[ -x $program ]] || { echo "jobs-compare: $program is missing; build it first" >&2; exit 1; }
done
for tool in curl nginx /usr/bin/time bc cmp timeout; do
    command -v "$tool" >/dev/null || { echo "jobs-compare: $tool is missing; run scripts/setup.sh bench" >&2; exit 1; }
done
fail() {
    echo "jobs-compare: $*" >&2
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
    rm -rf "$work_dir/out"
}
trap cleanup EXIT

# The served files: five of SIZE_MIB, a byte apart (or strandle-scan would
# take each after the first for a repeat of the one before and skip it).
site=$work_dir/site/media
mkdir -p "$site"
rm -rf "$work_dir/out"
names=(clip1.mp4 clip2.mp4 clip3.mp4 clip4.mp4 clip5.mp4)

# Room for five served and five saved files (one tool's at a time) and 1 GiB
# to spare; the served files already there count as room.
fit_size() {
    local avail_mib kept_mib=0 name fit
    avail_mib=$(($(df --output=avail -k "$work_dir" | tail -1) / 1024))
    for name in "${names[@]}"; do
        kept_mib=$((kept_mib + $(stat -c %s "$site/$name" 2>/dev/null || echo 0) / 1048576))
    done
    fit=$(((avail_mib + kept_mib - 1024) / 10))
    if ((fit < size_mib)); then
        ((fit >= 16)) || fail "only $avail_mib MiB free under $work_dir"
        echo "jobs-compare: only $avail_mib MiB free under $work_dir: files of $fit MiB instead of $size_mib MiB" >&2
        size_mib=$fit
    fi
}
fit_size
base_bytes=$((size_mib << 20))

# Random bytes once, then copies of the first (reflinks where the file
# system has them) grown to their sizes. Made only when missing or of another
# size, and kept between runs.
make_files() {
    local index bytes
    for index in 0 1 2 3 4; do
        bytes=$((base_bytes + index + 1))
        [[ $(stat -c %s "$site/${names[$index]}" 2>/dev/null || echo 0) == "$bytes" ]] && continue
        if ((index == 0)); then
            echo "jobs-compare: making $size_mib MiB of random bytes" >&2
            head -c "$bytes" /dev/urandom >"$site/${names[0]}"
        else
            cp --reflink=auto "$site/${names[0]}" "$site/${names[$index]}"
            truncate -s "$bytes" "$site/${names[$index]}"
        fi
    done
}
make_files
sizes=()
for index in 0 1 2 3 4; do sizes+=($((base_bytes + index + 1))); done
# Served from memory in every run, the first included.
cat "${names[@]/#/$site/}" >/dev/null

free_port
serve_folder "$work_dir/nginx" "$work_dir/site"

urls=()
for name in "${names[@]}"; do urls+=("http://127.0.0.1:$port/media/$name"); done
"$make_capture" "$work_dir/five.pcap" "${urls[@]}"
jobs_arguments=()
for index in 0 1 2 3 4; do jobs_arguments+=("${urls[$index]}" "${sizes[$index]}"); done

# check FOLDER: the five files saved whole, then deleted (and the deletion
# flushed) so that the next tool has the room and pays nothing for them.
check() {
    local folder=$1 index
    for index in 0 1 2 3 4; do
        [[ $(stat -c %s "$folder/${names[$index]}" 2>/dev/null) == "${sizes[$index]}" ]] \
            || fail "$folder/${names[$index]} is not ${sizes[$index]} bytes"
        cmp -s "$folder/${names[$index]}" "$site/${names[$index]}" || fail "$folder/${names[$index]} differs from the served file"
    done
    rm -rf "$folder"
    sync
}

now() { date +%s.%N; }

# Each tool appends "seconds peak_kib late_ms cpu_seconds" to
# WORKDIR/TOOL.results. For the curls, late_ms is that of bench-jobs
# --idle-while beside them: the window with nothing to do, how late the
# machine alone makes its timer under that load. bench-jobs adds the peak
# and the wall time it measured itself (from the first job's start to the
# last one's end). The files written before are flushed first, so that no
# run pays for the write-back of another's.
usage='%M %U %S'
# time_fields FILE...: "peak_kib cpu_seconds", peaks and times added up.
time_fields() {
    awk '{ peak += $1; cpu += $2 + $3 } END { printf "%d %.2f\n", peak, cpu }' "$@"
}
# late_of OUT: the largest lateness bench-jobs printed.
late_of() {
    sed -n 's/^bench-jobs: timer late max \([0-9.]*\) ms.*/\1/p' "$1"
}
run_curls() {
    local folder=$work_dir/out/curl start end curls idle late peak cpu
    mkdir -p "$folder"
    sync
    start=$(now)
    (
        pids=()
        for index in 0 1 2 3 4; do
            /usr/bin/time -f "$usage" -o "$work_dir/curl$index.time" \
                timeout "$run_limit" curl -sf -o "$folder/${names[$index]}" "${urls[$index]}" &
            pids+=($!)
        done
        for index in 0 1 2 3 4; do wait "${pids[$index]}" || fail "curl ${urls[$index]} failed"; done
    ) &
    curls=$!
    QT_QPA_PLATFORM=offscreen timeout "$run_limit" "$jobs_program" --idle-while "$curls" >"$work_dir/idle.out" 2>/dev/null &
    idle=$!
    wait "$curls" || exit 1
    end=$(now)
    wait "$idle" || fail "bench-jobs --idle-while failed"
    late=$(late_of "$work_dir/idle.out")
    [[ -n $late ]] || fail "bench-jobs --idle-while printed no timer lateness"
    read -r peak cpu < <(time_fields "$work_dir"/curl?.time)
    echo "$(echo "$end - $start" | bc) $peak $late $cpu" >>"$work_dir/curl.results"
    echo "  beside the curls, the idle window's $(grep '^bench-jobs: timer' "$work_dir/idle.out" | cut -d' ' -f2-)" >&2
    check "$folder"
}
run_jobs() {
    local folder=$work_dir/out/jobs start end late own_peak own_wall
    sync
    start=$(now)
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f "$usage" -o "$work_dir/jobs.time" \
        timeout "$run_limit" "$jobs_program" "$folder" "${jobs_arguments[@]}" >"$work_dir/jobs.out" 2>"$work_dir/jobs.err" \
        || { cat "$work_dir/jobs.out" "$work_dir/jobs.err" >&2; fail "bench-jobs failed"; }
    end=$(now)
    late=$(late_of "$work_dir/jobs.out")
    own_peak=$(sed -n 's/^bench-jobs: peak rss \([0-9]*\) KiB$/\1/p' "$work_dir/jobs.out")
    own_wall=$(sed -n 's/^bench-jobs: wall \([0-9.]*\) s$/\1/p' "$work_dir/jobs.out")
    [[ -n $late && -n $own_peak && -n $own_wall ]] || fail "bench-jobs did not print its figures"
    echo "$(echo "$end - $start" | bc) $(time_fields "$work_dir/jobs.time" | cut -d' ' -f1) $late" \
        "$(time_fields "$work_dir/jobs.time" | cut -d' ' -f2) $own_peak $own_wall" >>"$work_dir/jobs.results"
    sed -n 's/^bench-jobs: \(wall\|timer\|peak\|[0-9]* \)/  bench-jobs: \1/p' "$work_dir/jobs.out" >&2
    check "$folder"
}
run_scan() {
    local folder=$work_dir/out/scan start end peak cpu
    sync
    start=$(now)
    /usr/bin/time -f "$usage" -o "$work_dir/scan.time" \
        timeout "$run_limit" "$scan" "$work_dir/five.pcap" --download "$folder" >/dev/null 2>"$work_dir/scan.err" \
        || { cat "$work_dir/scan.err" >&2; fail "strandle-scan --download failed"; }
    end=$(now)
    read -r peak cpu < <(time_fields "$work_dir/scan.time")
    echo "$(echo "$end - $start" | bc) $peak - $cpu" >>"$work_dir/scan.results"
    check "$folder"
}

echo "Five files of $size_mib MiB at once from a private nginx on loopback; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$work_dir"/*.results
tools=(curls jobs scan)
for ((round = 1; round <= rounds; round++)); do
    # Odd rounds curls first, even rounds the other way round.
    order=("${tools[@]}")
    ((round % 2)) || order=(scan jobs curls)
    for tool in "${order[@]}"; do
        case $tool in
        curls) run_curls ;;
        jobs) run_jobs ;;
        scan) run_scan ;;
        esac
    done
    echo "round $round of $rounds done (${order[*]}); load average: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
done

# column FILE N: the values of column N, one a line.
column() { cut -d' ' -f"$2" "$1"; }
median() { column "$1" "$2" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { column "$1" "$2" | sort -g | tail -1; }
rounds_of() { column "$1" 1 | xargs printf '%.2f ' | sed 's/ $//'; }

curl_wall=$(median "$work_dir/curl.results" 1)
jobs_wall=$(median "$work_dir/jobs.results" 1)
scan_wall=$(median "$work_dir/scan.results" 1)
jobs_ratio=$(echo "$jobs_wall / $curl_wall" | bc -l)
scan_ratio=$(echo "$scan_wall / $curl_wall" | bc -l)
jobs_peak=$(largest "$work_dir/jobs.results" 2)
jobs_late=$(largest "$work_dir/jobs.results" 3)
row() { # label, results, ratio, late
    printf '%-33s %6.2f s %-13s %6s %6.1f s %7.1f MB  %s\n' "$1" "$(median "$2" 1)" "($(rounds_of "$2"))" "$3" \
        "$(median "$2" 4)" "$(echo "$(largest "$2" 2) / 1024" | bc -l)" "$4"
}
echo
echo "Whole process, median of $rounds rounds (each round's in brackets); CPU time user + system (median),"
echo "largest peak memory and largest lateness of a 10 ms timer on the window's event loop"
printf '%-33s %8s %-13s %6s %8s %10s  %s\n' tool wall "(rounds)" /curls cpu "peak mem" "timer late"
row "5 curls at once (memory summed)" "$work_dir/curl.results" 1.00 \
    "$(printf '%.1f ms (idle window beside them)' "$(largest "$work_dir/curl.results" 3)")"
row "bench-jobs (list in a tree view)" "$work_dir/jobs.results" "$(printf '%.2f' "$jobs_ratio")" "$(printf '%.1f ms' "$jobs_late")"
row "strandle-scan --download" "$work_dir/scan.results" "$(printf '%.2f' "$scan_ratio")" -
printf 'bench-jobs by its own measure: %.2f s from the first start to the last end, peak RSS %.1f MB\n' \
    "$(median "$work_dir/jobs.results" 6)" "$(echo "$(largest "$work_dir/jobs.results" 5) / 1024" | bc -l)"

status=0
goal() { # met (0/1), text
    if (($1)); then
        echo "  met     $2"
    else
        echo "  MISSED  $2"
        status=3
    fi
}
echo "Goals:"
goal "$(echo "$jobs_ratio <= $goal_ratio" | bc)" "$(printf 'bench-jobs wall time %.2f x the curls'"'"' (at most %s)' "$jobs_ratio" "$goal_ratio")"
goal "$((jobs_peak < goal_memory_kib))" "$(printf 'bench-jobs peak memory %.1f MB (under %d MB)' "$(echo "$jobs_peak / 1024" | bc -l)" $((goal_memory_kib / 1024)))"
goal "$(echo "$jobs_late <= $goal_late_ms" | bc)" "$(printf 'bench-jobs timer late by %.1f ms at most (at most %d ms)' "$jobs_late" "$goal_late_ms")"
exit $status
