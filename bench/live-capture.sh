#!/usr/bin/env bash
# Live capture on loopback under load: wrk asks a private nginx on 127.0.0.1
# for distinct media URLs as fast as it can while `strandle-scan -i lo` runs,
# at several connection counts; each step counts the requests sent, the URLs
# strandle-scan printed and the datagrams the kernel dropped, and the highest
# request rate with nothing lost is reported. Then the CPU use of an idle
# capture is measured for both back-ends (raw socket and --driver).
#
# Usage: bench/live-capture.sh BUILD_DIR [WORKDIR]
#   BUILD_DIR  a build with bin/strandle-scan (Release, for timings that mean
#              something); needs root or CAP_NET_RAW to capture
#   WORKDIR    nginx's prefix and every output go to WORKDIR/live (outside the
#              repo); default ${TMPDIR:-/tmp}/strandle-bench
# Environment: CONNECTIONS (wrk connection counts, one step each, default
# "1 2 4 8 16 32"), STEP_SECONDS (wrk's -d, default 10), IDLE_SECONDS
# (default 30), AS_NOBODY=1 (strandle-scan runs as the unprivileged user
# 65534 and gets its capture socket from a copy of strandle-capture-helper
# granted cap_net_raw, as an installed copy does; needs root, setpriv and
# setcap).
# Exit status: 0 both goals met, 1 failure, 3 a goal missed.
set -euo pipefail
# Decimal points, not commas, in the numbers that awk reads.
export LC_ALL=C

if (($# < 1 || $# > 2)); then
    sed -n '9,21s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
# Checked before anything is made there: nothing may land in the repository.
work_dir=$(realpath -m "${2:-${TMPDIR:-/tmp}/strandle-bench}/live")
case "$work_dir/" in
"$repo"/*) echo "live-capture: WORKDIR must be outside $repo" >&2; exit 2 ;;
esac
mkdir -p "$work_dir"

read -r -a connections <<<"${CONNECTIONS:-1 2 4 8 16 32}"
step_seconds=${STEP_SECONDS:-10}
idle_seconds=${IDLE_SECONDS:-30}
goal_rate=20000
goal_idle_percent=1
hz=$(getconf CLK_TCK)
scan=$build_dir/bin/strandle-scan
[[ -x $scan ]] || { echo "live-capture: $scan is missing; build it first" >&2; exit 1; }
launcher=()
if [[ ${AS_NOBODY:-0} == 1 ]]; then
    # The copies live where user 65534 may run them; the helper alone gets the capability.
    unprivileged=$work_dir/unprivileged
    mkdir -p "$unprivileged"
    chmod 755 "$work_dir" "$unprivileged"
    cp "$scan" "$build_dir/bin/strandle-capture-helper" "$unprivileged/"
    setcap cap_net_raw+ep "$unprivileged/strandle-capture-helper"
    scan=$unprivileged/strandle-scan
    launcher=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
for tool in wrk nginx; do
    command -v "$tool" >/dev/null || { echo "live-capture: $tool is missing; run scripts/setup.sh bench" >&2; exit 1; }
done

fail() {
    echo "live-capture: $*" >&2
    exit 1
}
source "$repo/bench/private-nginx.sh"

# Whatever was started is stopped on every way out, by its own pid.
nginx_pid=
scan_pid=
cleanup() {
    for pid in $scan_pid $nginx_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

free_port

# nginx's own prefix, config and logs: the system's nginx is never touched.
nginx_dir=$work_dir/nginx
rm -rf "$nginx_dir"
mkdir -p "$nginx_dir"
cat >"$nginx_dir/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/error.log error;
events {
    worker_connections 1024;
}
http {
    access_log off;
    keepalive_timeout 60s;
    # wrk keeps its connections for the whole step; nginx's default would
    # close each one after 1000 requests.
    keepalive_requests 10000000;
    server {
        listen 127.0.0.1:$port;
        location /media/ {
            default_type text/plain;
            return 200 "x";
        }
        location / {
            return 404;
        }
    }
}
EOF
start_nginx "$nginx_dir"

# start_scan NAME ARGS...: strandle-scan ARGS in the background, its stdout in
# NAME.out and stderr in NAME.err; returns once it says it is capturing.
start_scan() {
    local name=$1
    shift
    rm -f "$work_dir/$name".{out,err}
    "${launcher[@]}" "$scan" "$@" >"$work_dir/$name.out" 2>"$work_dir/$name.err" &
    scan_pid=$!
    local try
    for ((try = 0; try < 100; try++)); do
        grep -q '^strandle-scan: capturing on' "$work_dir/$name.err" && return 0
        kill -0 "$scan_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work_dir/$name.err" >&2
    fail "strandle-scan $* did not start capturing"
}

# stop_scan NAME: SIGINT, then sets packets and drops from the
# summary line strandle-scan prints as it ends. When it had already died, or
# ends badly, sets died to how and returns 1.
stop_scan() {
    local name=$1 try status=0
    packets=- drops=- died=
    kill -INT "$scan_pid" 2>/dev/null || true
    for ((try = 0; try < 100; try++)); do
        kill -0 "$scan_pid" 2>/dev/null || break
        sleep 0.1
    done
    if ((try < 100)); then
        wait "$scan_pid" || status=$?
    else
        kill -KILL "$scan_pid"
        wait "$scan_pid" || true
        died="did not end on SIGINT"
    fi
    scan_pid=
    if [[ -n $died ]]; then
        :
    elif ((status > 128)); then
        died="killed by signal $((status - 128)) ($(kill -l "$status"))"
    elif ((status != 0)); then
        died="ended with status $status"
    fi
    local pattern='packets seen: ([0-9]+), URLs handed off: ([0-9]+), datagrams dropped by the kernel: ([0-9]+|n/a)'
    if [[ -z $died && $(<"$work_dir/$name.err") =~ $pattern ]]; then
        packets=${BASH_REMATCH[1]}
        drops=${BASH_REMATCH[3]}
        return 0
    fi
    died=${died:-"printed no summary line"}
    echo "live-capture: strandle-scan $died; see $work_dir/$name.err" >&2
    failed=1
    return 1
}

# CPU time of a process so far, user and system, in clock ticks; fails when
# the process is gone.
cpu_ticks() {
    sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

percent() {
    awk -v ticks="$1" -v hz="$hz" -v seconds="$2" 'BEGIN { printf "%.2f", ticks / hz / seconds * 100 }'
}

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores shared by wrk, nginx and strandle-scan"
echo "nginx on 127.0.0.1:$port; ${step_seconds}s per step; outputs in $work_dir"
echo

rows=()
failed=0
best_rate=0
best_step=
for c in "${connections[@]}"; do
    threads=$((c < 2 ? 1 : 2))
    name=step-c$c
    echo "Step: wrk -t $threads -c $c -d ${step_seconds}s ..."
    start_scan "$name" -i lo
    before=$(cpu_ticks "$scan_pid")
    start=$EPOCHREALTIME
    timeout $((step_seconds + 30)) wrk -t "$threads" -c "$c" -d "${step_seconds}s" --timeout 5s \
        -s "$repo/bench/live-load.lua" "http://127.0.0.1:$port" -- "c$c" >"$work_dir/$name.wrk" 2>&1 ||
        { cat "$work_dir/$name.wrk" >&2; fail "wrk failed"; }
    result=$(grep '^live-load:' "$work_dir/$name.wrk") || fail "no result line in $work_dir/$name.wrk"
    read -r sent completed micros errors < <(sed 's/[a-z-]*[:=]//g' <<<"$result")
    # strandle-scan may still be reading the last datagrams: wait until it
    # has printed them all, or until its output stops growing.
    last=-1
    for ((try = 0; try < 50; try++)); do
        printed=$(wc -l <"$work_dir/$name.out")
        ((printed >= sent || printed == last)) && break
        last=$printed
        sleep 0.2
    done
    busy=-
    after=$(cpu_ticks "$scan_pid" 2>/dev/null) && busy=$(percent $((after - before)) \
        "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')")
    note=
    stop_scan "$name" || note="strandle-scan $died"
    detected=$(grep -F "/media/clip-c$c-" "$work_dir/$name.out" | sort -u | wc -l)
    rate=$(awk -v n="$sent" -v us="$micros" 'BEGIN { printf "%.0f", n / us * 1e6 }')
    lost=$((sent - detected))
    rows+=("$(printf '%5d %3d %9d %9d %8d %9d %7d %7s %6s %7d  %s' "$c" "$threads" "$sent" "$completed" "$rate" \
        "$detected" "$lost" "$drops" "$busy" "$errors" "$note")")
    if [[ -z $note ]] && ((lost == 0 && drops == 0 && rate > best_rate)); then
        best_rate=$rate
        best_step="-c $c"
    fi
done
kill "$nginx_pid"
wait "$nginx_pid" || true
nginx_pid=

echo
echo "Idle capture, ${idle_seconds}s each (no traffic made here; packets seen are the machine's own) ..."
idle_rows=()
idle_worst=0
for backend in raw-socket driver; do
    args=(-i lo)
    [[ $backend == driver ]] && args+=(--driver)
    start_scan "idle-$backend" "${args[@]}"
    before=$(cpu_ticks "$scan_pid")
    start=$EPOCHREALTIME
    sleep "$idle_seconds"
    busy=0
    after=$(cpu_ticks "$scan_pid" 2>/dev/null) && busy=$((after - before))
    wall=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
    if ! stop_scan "idle-$backend"; then
        idle_rows+=("$(printf '%-11s strandle-scan %s' "$backend" "$died")")
        continue
    fi
    used=$(percent "$busy" "$wall")
    idle_rows+=("$(printf '%-11s %8s %8.2f %8d %7s' "$backend" "$used" "$(awk -v t="$busy" -v hz="$hz" 'BEGIN { print t / hz }')" \
        "$packets" "$drops")")
    idle_worst=$(awk -v a="$idle_worst" -v b="$used" 'BEGIN { print (b > a ? b : a) }')
done

echo
echo "Load on loopback (sent = requests wrk wrote; detected = distinct URLs strandle-scan printed):"
printf '%5s %3s %9s %9s %8s %9s %7s %7s %6s %7s\n' conns thr sent completed "req/s" detected lost drops "scan%" errors
printf '%s\n' "${rows[@]}"
echo
echo "Idle capture on lo (% of one core over ${idle_seconds}s):"
printf '%-11s %8s %8s %8s %7s\n' back-end "CPU %" "CPU s" packets drops
printf '%s\n' "${idle_rows[@]}"
echo

status=0
# goal TEXT HOLDS: prints one verdict line; a missed goal sets exit status 3.
goal() {
    if (($2)); then
        echo "  PASS    $1"
    else
        echo "  MISSED  $1"
        status=3
    fi
}
echo "Goals:"
if [[ -n $best_step ]]; then
    goal "highest loss-free rate ${best_rate} req/s (wrk $best_step; at least $goal_rate)" $((best_rate >= goal_rate))
else
    goal "no step was loss-free (wanted at least $goal_rate req/s)" 0
fi
goal "idle capture at most ${idle_worst}% of one core, both back-ends (under ${goal_idle_percent}%)" \
    "$(awk -v a="$idle_worst" -v g="$goal_idle_percent" 'BEGIN { print (a < g) }')"
if ((failed)); then
    echo "FAILED: strandle-scan did not survive every run (see above)"
    exit 1
fi
exit "$status"
