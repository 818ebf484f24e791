#!/usr/bin/env bash
# Live capture on loopback under load: wrk asks a private nginx on 127.0.0.1
# for distinct media URLs as fast as it can while `strandle-scan -i lo` runs,
# at several connection counts; each step counts the requests sent, the URLs
# strandle-scan printed and the datagrams the kernel dropped, and the highest
# request rate with nothing lost is reported. Then the cost of forwarding: a
# steady load captured at once by strandle-scan as root (reading the ring
# itself) and as user 65534 (through the capture helper), CPU per packet of
# each. Last, the CPU use of an idle capture, for both back-ends (raw socket
# and --driver), the helper's included.
#
# Usage: bench/live-capture.sh BUILD_DIR [WORKDIR]
#   BUILD_DIR  a build with bin/strandle-scan and bin/strandle-capture-helper
#              (Release, for timings that mean something); needs root, or
#              CAP_NET_RAW without the forwarding cost
#   WORKDIR    nginx's prefix and every output go to WORKDIR/live (outside the
#              repo); default ${TMPDIR:-/tmp}/strandle-bench
# Environment: PARTS (which to run, default "load forward idle"),
# CONNECTIONS (wrk connection counts, one load step each, default
# "1 2 4 8 16 32"), STEP_SECONDS (wrk's -d, default 10), FORWARD_ROUNDS
# (default 3) and FORWARD_SECONDS (a round's load, default 20),
# FORWARD_CONNECTIONS (each pausing 1 ms before every request; default 16),
# IDLE_SECONDS (default 30), AS_NOBODY=1 (the load steps and the idle
# capture run strandle-scan as user 65534 through a helper installed as a
# package installs it; net.core.rmem_max is set to Debian's default
# meanwhile).
# Exit status: 0 every goal met, 1 failure, 3 a goal missed.
set -euo pipefail
# Decimal points, not commas, in the numbers that awk reads.
export LC_ALL=C

if (($# < 1 || $# > 2)); then
    sed -n '12,27s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
declare -A part=()
for name in ${PARTS:-load forward idle}; do
    case $name in
    load | forward | idle) part[$name]=1 ;;
    *) echo "live-capture: PARTS holds $name; the parts are load, forward and idle" >&2; exit 2 ;;
    esac
done
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
# Checked before anything is made there: nothing may land in the repository.
work_dir=$(realpath -m "${2:-${TMPDIR:-/tmp}/strandle-bench}/live")
case "$work_dir/" in
"$repo"/*) echo "live-capture: WORKDIR must be outside $repo" >&2; exit 2 ;;
esac
mkdir -p "$work_dir"

read -r -a connections <<<"${CONNECTIONS:-1 2 4 8 16 32}"
[[ -n ${part[load]:-} ]] || connections=()
step_seconds=${STEP_SECONDS:-10}
idle_seconds=${IDLE_SECONDS:-30}
forward_seconds=${FORWARD_SECONDS:-20}
forward_rounds=${FORWARD_ROUNDS:-3}
forward_connections=${FORWARD_CONNECTIONS:-16}
# Each connection of the forwarding cost's load waits this long before each request.
forward_pause_ms=1
goal_rate=20000
goal_idle_percent=1
goal_forward_percent=15
# What Debian sets net.core.rmem_max to; an unprivileged capture runs with it.
debian_rmem_max=212992
hz=$(getconf CLK_TCK)

fail() {
    echo "live-capture: $*" >&2
    exit 1
}

# The load steps and the idle capture run strandle-scan one way: as whoever
# runs this (root: the ring read directly) or, with AS_NOBODY=1, as user
# 65534 through the helper. The forwarding cost runs both at once.
way=direct
[[ ${AS_NOBODY:-0} == 1 ]] && way=helper
direct_command=("$build_dir/bin/strandle-scan")
[[ -x ${direct_command[0]} && -x $build_dir/bin/strandle-capture-helper ]] ||
    fail "$build_dir/bin/strandle-scan or strandle-capture-helper is missing; build them first"
needed=(wrk nginx)
if [[ $way == helper || -n ${part[forward]:-} ]]; then
    if [[ $(id -u) == 0 ]]; then
        needed+=(setpriv setcap groupadd groupdel pgrep sysctl)
    elif [[ $way == helper ]]; then
        fail "AS_NOBODY=1 needs root (it makes a group, grants a capability and changes users)"
    else
        echo "live-capture: not root, so the forwarding cost is left out (it runs strandle-scan as 65534)" >&2
        unset 'part[forward]'
    fi
fi
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/setup.sh bench"
done
source "$repo/bench/private-nginx.sh"

# Whatever was started or changed is undone on every way out: processes by
# their own pid, then the helper copy (it must not outlive its group, whose
# number a later group could be given), the group, and net.core.rmem_max.
started=()
nginx_pid=
helper_copy=
group=
old_rmem_max=
cleanup() {
    local pid
    for pid in "${started[@]}" $nginx_pid; do
        end_process "$pid"
    done
    if [[ -n $helper_copy ]]; then
        rm -f "$helper_copy"
    fi
    if [[ -n $group ]]; then
        groupdel "$group" || echo "live-capture: could not remove the group $group" >&2
    fi
    if [[ -n $old_rmem_max ]]; then
        sysctl -qw net.core.rmem_max="$old_rmem_max" ||
            echo "live-capture: could not set net.core.rmem_max back to $old_rmem_max" >&2
    fi
}
trap cleanup EXIT

# end_process PID: SIGTERM, then SIGKILL when it has not ended within 5 s.
end_process() {
    local try
    kill "$1" 2>/dev/null || return 0
    for ((try = 0; try < 50; try++)); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# forget PID: a process that has ended and been waited for.
forget() {
    local kept=() pid
    for pid in "${started[@]}"; do
        [[ $pid == "$1" ]] || kept+=("$pid")
    done
    started=("${kept[@]}")
}

# prepare_helper_way: sets helper_command to strandle-scan run as user 65534
# the way it runs when installed from a package: beside it a copy of the
# helper owned by root and a group (here a temporary system group), mode
# 0750, with cap_net_raw; 65534 belongs to that group and holds nothing else.
prepare_helper_way() {
    local unprivileged=$work_dir/unprivileged name=strandle-bench-$$
    getent group "$name" >/dev/null && fail "the group $name exists already"
    groupadd --system "$name" || fail "could not make the group $name"
    group=$name
    rm -rf "$unprivileged"
    mkdir -p "$unprivileged"
    chmod 755 "$work_dir" "$unprivileged"
    cp "$build_dir/bin/strandle-scan" "$unprivileged/"
    helper_copy=$unprivileged/strandle-capture-helper
    cp "$build_dir/bin/strandle-capture-helper" "$helper_copy"
    chown "root:$group" "$helper_copy"
    chmod 0750 "$helper_copy"
    # Last: a change of owner clears a file's capabilities.
    setcap cap_net_raw+ep "$helper_copy"
    helper_command=(setpriv --reuid=65534 --regid=65534 --groups="$group" "$unprivileged/strandle-scan")
}

if [[ $way == helper || -n ${part[forward]:-} ]]; then
    prepare_helper_way
fi
if [[ $way == helper ]]; then
    # The ring is not bounded by this limit; the run shows that it need not be raised.
    current_rmem_max=$(sysctl -n net.core.rmem_max)
    sysctl -qw net.core.rmem_max="$debian_rmem_max"
    old_rmem_max=$current_rmem_max
fi

free_port

# nginx's own prefix, config and logs: the system's nginx is never touched.
nginx_dir=$work_dir/nginx
rm -rf "$nginx_dir"
mkdir -p "$nginx_dir"
cat >"$nginx_dir/nginx.conf" <<CONF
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
CONF
start_nginx "$nginx_dir"

# helper_of PID: prints the pid of the capture helper that strandle-scan PID
# started (its child running the helper copy); fails when it has none.
helper_of() {
    local child
    for child in $(pgrep -P "$1"); do
        if [[ $(readlink "/proc/$child/exe" 2>/dev/null) == "$helper_copy" ]]; then
            echo "$child"
            return 0
        fi
    done
    return 1
}

# start_scan NAME WAY ARGS...: strandle-scan ARGS in the background, run the
# WAY given (direct or helper), its stdout in NAME.out and stderr in
# NAME.err; returns once it says it is capturing, with scan_pid set and, for
# the helper way, helper_pid.
start_scan() {
    local name=$1 how=$2
    shift 2
    local command=("${direct_command[@]}")
    [[ $how == helper ]] && command=("${helper_command[@]}")
    rm -f "$work_dir/$name".{out,err}
    "${command[@]}" "$@" >"$work_dir/$name.out" 2>"$work_dir/$name.err" &
    scan_pid=$!
    started+=("$scan_pid")
    helper_pid=
    local try
    for ((try = 0; try < 100; try++)); do
        if grep -qs '^strandle-scan: capturing on' "$work_dir/$name.err"; then
            [[ $how == direct ]] && return 0
            helper_pid=$(helper_of "$scan_pid") && return 0
            fail "strandle-scan $* captures as 65534 without the capture helper"
        fi
        kill -0 "$scan_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work_dir/$name.err" >&2
    fail "strandle-scan $* did not start capturing"
}

# stop_scan NAME PID: SIGINT, then sets packets and drops from the summary
# line strandle-scan prints as it ends. When it had already died, or ends
# badly, sets died to how and returns 1.
stop_scan() {
    local name=$1 pid=$2 try status=0
    packets=- drops=- died=
    kill -INT "$pid" 2>/dev/null || true
    for ((try = 0; try < 100; try++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ((try < 100)); then
        wait "$pid" || status=$?
    else
        kill -KILL "$pid"
        wait "$pid" || true
        died="did not end on SIGINT"
    fi
    forget "$pid"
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

# cpu_ticks PID...: the CPU time the processes have used so far, user and
# system, in clock ticks, added up; fails when one is gone. A process is
# read while it runs: once it has ended, its time is no longer in /proc.
cpu_ticks() {
    local pid total=0 fields
    for pid in "$@"; do
        fields=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null) || return 1
        total=$((total + $(awk '{ print $12 + $13 }' <<<"$fields")))
    done
    echo "$total"
}

# queued_ns PID: how long the process's main thread, which reads the capture,
# has waited for a core while ready to run, in nanoseconds; fails without
# scheduler statistics.
queued_ns() {
    local fields
    read -r -a fields 2>/dev/null <"/proc/$1/schedstat" || return 1
    echo "${fields[1]}"
}

percent() {
    awk -v ticks="$1" -v hz="$hz" -v seconds="$2" 'BEGIN { printf "%.2f", ticks / hz / seconds * 100 }'
}

since() {
    awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }'
}

# settle SENT NAME...: strandle-scan may still be reading the last
# datagrams; waits until each NAME.out holds SENT lines, or until none grows.
settle() {
    local sent=$1 try printed name last=''
    shift
    for ((try = 0; try < 50; try++)); do
        printed=
        for name in "$@"; do
            printed+=" $(wc -l <"$work_dir/$name.out")"
        done
        [[ $printed == "$last" ]] && return 0
        awk -v sent="$sent" '{ for (i = 1; i <= NF; i++) if ($i < sent) exit 1 }' <<<"$printed" && return 0
        last=$printed
        sleep 0.2
    done
}

# run_wrk NAME THREADS CONNECTIONS SECONDS SCRIPT ARGS...: the load, its
# result in sent, completed, micros and errors.
run_wrk() {
    local name=$1 threads=$2 conns=$3 seconds=$4 script=$5 result
    shift 5
    # In the background and waited for, so that the cleanup on an interrupt stops it too.
    timeout $((seconds + 30)) wrk -t "$threads" -c "$conns" -d "${seconds}s" --timeout 5s \
        -s "$repo/bench/$script" "http://127.0.0.1:$port" -- "$@" >"$work_dir/$name.wrk" 2>&1 &
    local wrk_pid=$!
    started+=("$wrk_pid")
    wait "$wrk_pid" || { cat "$work_dir/$name.wrk" >&2; fail "wrk failed"; }
    forget "$wrk_pid"
    result=$(grep '^live-load:' "$work_dir/$name.wrk") || fail "no result line in $work_dir/$name.wrk"
    read -r sent completed micros errors < <(sed 's/[a-z-]*[:=]//g' <<<"$result")
}

if [[ $way == helper ]]; then
    echo "strandle-scan runs as user 65534 (group $group) through the capture helper; net.core.rmem_max=$(sysctl -n net.core.rmem_max)"
else
    echo "strandle-scan runs as $(id -un) and reads the ring itself"
fi
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores shared by wrk, nginx, strandle-scan and anything else running"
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
    start_scan "$name" "$way" -i lo
    pid=$scan_pid helper=$helper_pid
    before=$(cpu_ticks "$pid")
    queued_before=$(queued_ns "$pid") || queued_before=
    helper_before=
    [[ -n $helper ]] && helper_before=$(cpu_ticks "$helper")
    start=$EPOCHREALTIME
    run_wrk "$name" "$threads" "$c" "$step_seconds" live-load.lua "c$c"
    settle "$sent" "$name"
    wall=$(since "$start")
    busy=- helper_busy=- queued=-
    after=$(cpu_ticks "$pid") && busy=$(percent $((after - before)) "$wall")
    [[ -n $queued_before ]] && after=$(queued_ns "$pid") &&
        queued=$(awk -v ns=$((after - queued_before)) -v s="$wall" 'BEGIN { printf "%.2f", ns / 1e9 / s * 100 }')
    [[ -n $helper ]] && after=$(cpu_ticks "$helper") && helper_busy=$(percent $((after - helper_before)) "$wall")
    note=
    stop_scan "$name" "$pid" || note="strandle-scan $died"
    detected=$(grep -F "/media/clip-c$c-" "$work_dir/$name.out" | sort -u | wc -l)
    rate=$(awk -v n="$sent" -v us="$micros" 'BEGIN { printf "%.0f", n / us * 1e6 }')
    lost=$((sent - detected))
    rows+=("$(printf '%5d %3d %9d %9d %8d %9d %7d %7s %6s %6s %7s %7d  %s' "$c" "$threads" "$sent" "$completed" \
        "$rate" "$detected" "$lost" "$drops" "$busy" "$queued" "$helper_busy" "$errors" "$note")")
    if [[ -z $note ]] && ((lost == 0 && drops == 0 && rate > best_rate)); then
        best_rate=$rate
        best_step="-c $c"
    fi
done

# The forwarding cost: both ways capture the very same packets at once, so
# the CPU each spends per packet compares them under the same load and the
# same competition for the cores. The CPU is read from /proc at both ends of
# the load, while every process still runs (the helper's time is its own:
# it would reach strandle-scan's only as the time of a waited-for child,
# after the helper ends); the packets are those of the summary lines. Two
# strandle-scans doing the same work differ by several percent from one
# start to the next, so the rounds start both afresh and the goal is judged
# on all rounds together.
forward_row() {
    printf '%-5s %-6s %8s %8s %8s %5s %5s %7s %8s %7s %6s %9s %6s' "$@"
}
seconds_of() {
    awk -v t="$1" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }'
}
micros_per_packet() {
    awk -v t="$1" -v hz="$hz" -v p="$2" 'BEGIN { printf "%.3f", (p > 0 ? t / hz / p * 1e6 : 0) }'
}
added_percent() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (a > 0 ? (b / a - 1) * 100 : 0) }'
}
declare -A forward_ticks=([direct]=0 [helper]=0) forward_packets=([direct]=0 [helper]=0) forward_helper_ticks=([direct]=0 [helper]=0)
forward_rows=()
forward_wall=0

# forward_round N: starts both captures, runs the load, reads their CPU,
# stops them; adds a row per way and, when both ended well, their figures to
# the totals.
forward_round() {
    local tag=forward-r$1 way_now now complete=1 rate added='' detected total helper_shown
    local -A pid_of helper_of_way ticks_of helper_ticks_of packets_of per_packet
    start_scan "$tag-direct" direct -i lo
    pid_of[direct]=$scan_pid helper_of_way[direct]=
    start_scan "$tag-helper" helper -i lo
    pid_of[helper]=$scan_pid helper_of_way[helper]=$helper_pid
    for way_now in direct helper; do
        ticks_of[$way_now]=$(cpu_ticks "${pid_of[$way_now]}")
        helper_ticks_of[$way_now]=0
        if [[ -n ${helper_of_way[$way_now]} ]]; then
            helper_ticks_of[$way_now]=$(cpu_ticks "${helper_of_way[$way_now]}")
        fi
    done
    start=$EPOCHREALTIME
    run_wrk "$tag" 2 "$forward_connections" "$forward_seconds" live-load-paced.lua "$tag" "$forward_pause_ms"
    settle "$sent" "$tag-direct" "$tag-helper"
    wall=$(since "$start")
    for way_now in direct helper; do
        now=$(cpu_ticks "${pid_of[$way_now]}") || fail "strandle-scan ($way_now) died under the load"
        ticks_of[$way_now]=$((now - ticks_of[$way_now]))
        if [[ -n ${helper_of_way[$way_now]} ]]; then
            now=$(cpu_ticks "${helper_of_way[$way_now]}") || fail "the capture helper died under the load"
            helper_ticks_of[$way_now]=$((now - helper_ticks_of[$way_now]))
        fi
    done
    rate=$(awk -v n="$sent" -v us="$micros" 'BEGIN { printf "%.0f", n / us * 1e6 }')
    for way_now in direct helper; do
        if ! stop_scan "$tag-$way_now" "${pid_of[$way_now]}"; then
            complete=0
            forward_rows+=("$(forward_row "$1" "$way_now" "$rate") strandle-scan $died")
            continue
        fi
        detected=$(grep -F "/media/clip-$tag-" "$work_dir/$tag-$way_now.out" | sort -u | wc -l)
        total=$((ticks_of[$way_now] + helper_ticks_of[$way_now]))
        packets_of[$way_now]=$packets
        per_packet[$way_now]=$(micros_per_packet "$total" "$packets")
        helper_shown=-
        if [[ $way_now == helper ]]; then
            helper_shown=$(seconds_of "${helper_ticks_of[$way_now]}")
            [[ -z ${per_packet[direct]:-} ]] || added=$(added_percent "${per_packet[direct]}" "${per_packet[helper]}")
        fi
        forward_rows+=("$(forward_row "$1" "$way_now" "$rate" "$packets" "$detected" $((sent - detected)) "$drops" \
            "$(seconds_of "${ticks_of[$way_now]}")" "$helper_shown" "$(seconds_of "$total")" "$(percent "$total" "$wall")" \
            "${per_packet[$way_now]}" "${added:--}")")
    done
    if ((complete)); then
        for way_now in direct helper; do
            forward_ticks[$way_now]=$((forward_ticks[$way_now] + ticks_of[$way_now]))
            forward_helper_ticks[$way_now]=$((forward_helper_ticks[$way_now] + helper_ticks_of[$way_now]))
            forward_packets[$way_now]=$((forward_packets[$way_now] + packets_of[$way_now]))
        done
        forward_wall=$(awk -v a="$forward_wall" -v b="$wall" 'BEGIN { print a + b }')
        forward_complete=$((forward_complete + 1))
    fi
}

forward_added=
forward_complete=0
if [[ -n ${part[forward]:-} ]]; then
    echo
    echo "Forwarding cost: $forward_rounds rounds of wrk -t 2 -c $forward_connections -d ${forward_seconds}s, each connection" \
        "pausing ${forward_pause_ms} ms before each request; strandle-scan as root and as 65534 capture lo at once ..."
    for ((round = 1; round <= forward_rounds; round++)); do
        forward_round "$round"
    done
    if ((forward_complete == forward_rounds)); then
        all_per_packet=()
        for way_now in direct helper; do
            total=$((forward_ticks[$way_now] + forward_helper_ticks[$way_now]))
            all_per_packet+=("$(micros_per_packet "$total" "${forward_packets[$way_now]}")")
            helper_shown=-
            if [[ $way_now == helper ]]; then
                helper_shown=$(seconds_of "${forward_helper_ticks[$way_now]}")
                forward_added=$(added_percent "${all_per_packet[0]}" "${all_per_packet[1]}")
            fi
            forward_rows+=("$(forward_row all "$way_now" - "${forward_packets[$way_now]}" - - - \
                "$(seconds_of "${forward_ticks[$way_now]}")" "$helper_shown" "$(seconds_of "$total")" \
                "$(percent "$total" "$forward_wall")" "${all_per_packet[-1]}" "${forward_added:--}")")
        done
    fi
fi

end_process "$nginx_pid"
nginx_pid=

backends=()
if [[ -n ${part[idle]:-} ]]; then
    backends=(raw-socket driver)
    echo
    echo "Idle capture, ${idle_seconds}s each (no traffic made here; packets seen are the machine's own) ..."
fi
idle_rows=()
idle_worst=0
for backend in "${backends[@]}"; do
    args=(-i lo)
    [[ $backend == driver ]] && args+=(--driver)
    start_scan "idle-$backend" "$way" "${args[@]}"
    pid=$scan_pid helper=$helper_pid
    before=$(cpu_ticks "$pid")
    helper_before=0
    [[ -n $helper ]] && helper_before=$(cpu_ticks "$helper")
    start=$EPOCHREALTIME
    sleep "$idle_seconds"
    busy=- helper_busy=0
    after=$(cpu_ticks "$pid") && busy=$((after - before))
    [[ -n $helper ]] && after=$(cpu_ticks "$helper") && helper_busy=$((after - helper_before))
    wall=$(since "$start")
    if ! stop_scan "idle-$backend" "$pid" || [[ $busy == - ]]; then
        idle_rows+=("$(printf '%-11s strandle-scan %s' "$backend" "${died:-ended during the idle span}")")
        failed=1
        continue
    fi
    total=$((busy + helper_busy))
    used=$(percent "$total" "$wall")
    helper_used=-
    [[ -n $helper ]] && helper_used=$(percent "$helper_busy" "$wall")
    idle_rows+=("$(printf '%-11s %7s %8s %8s %8.2f %8d %7s' "$backend" "$(percent "$busy" "$wall")" "$helper_used" "$used" \
        "$(awk -v t="$total" -v hz="$hz" 'BEGIN { print t / hz }')" "$packets" "$drops")")
    idle_worst=$(awk -v a="$idle_worst" -v b="$used" 'BEGIN { print (b > a ? b : a) }')
done

if [[ -n ${part[load]:-} ]]; then
    echo
    echo "Load on loopback (sent = requests wrk wrote; detected = distinct URLs strandle-scan printed;" \
        "scan% and helper% = CPU in % of one core; wait% = strandle-scan ready to run but waiting for a core):"
    printf '%5s %3s %9s %9s %8s %9s %7s %7s %6s %6s %7s %7s\n' conns thr sent completed "req/s" detected lost drops \
        "scan%" "wait%" "helper%" errors
    printf '%s\n' "${rows[@]}"
fi
if [[ -n ${part[forward]:-} ]]; then
    echo
    echo "Forwarding cost, ${forward_seconds}s a round, both ways capturing at once (CPU = user + system over the load;" \
        "us/packet = that / packets seen; added = helper way's us/packet over the direct way's):"
    forward_row round way "req/s" packets detected lost drops "scan s" "helper s" "total s" "CPU%" "us/packet" "added%"
    echo
    printf '%s\n' "${forward_rows[@]}"
fi
if [[ -n ${part[idle]:-} ]]; then
    echo
    echo "Idle capture on lo (% of one core over ${idle_seconds}s; total = strandle-scan + helper):"
    printf '%-11s %7s %8s %8s %8s %8s %7s\n' back-end "scan %" "helper %" "total %" "CPU s" packets drops
    printf '%s\n' "${idle_rows[@]}"
fi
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
elif [[ -n ${part[load]:-} ]]; then
    goal "no step was loss-free (wanted at least $goal_rate req/s)" 0
fi
if [[ -n $forward_added ]]; then
    rounds_text="$forward_rounds rounds together"
    ((forward_rounds > 1)) || rounds_text="one round"
    goal "forwarding through the helper adds ${forward_added}% CPU per packet, $rounds_text (under ${goal_forward_percent}%)" \
        "$(awk -v a="$forward_added" -v g="$goal_forward_percent" 'BEGIN { print (a < g) }')"
elif [[ -n ${part[forward]:-} ]]; then
    failed=1
fi
if [[ -n ${part[idle]:-} ]]; then
    goal "idle capture at most ${idle_worst}% of one core with the helper, both back-ends (under ${goal_idle_percent}%)" \
        "$(awk -v a="$idle_worst" -v g="$goal_idle_percent" 'BEGIN { print (a < g) }')"
fi
if ((failed)); then
    echo "FAILED: strandle-scan did not survive every run (see above)"
    exit 1
fi
exit "$status"
