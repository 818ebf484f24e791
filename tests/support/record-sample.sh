#!/bin/bash
# Records tests/data/sample.pcap: real HTTP clients (curl, wget) talking to a
# private nginx instance on 127.0.0.1, captured with tcpdump on the loopback
# interface.
#
# Usage: record-sample.sh [OUTPUT.pcap]     (default: tests/data/sample.pcap)
# When editcap (Wireshark's tools) is installed, the same capture is also
# written as pcapng beside it (OUTPUT with .pcapng in place of .pcap).
# Environment: PORT=N picks the server port (default: a free port from 20000-59999).
#
# Needs root (or CAP_NET_RAW) for tcpdump, and nginx, tcpdump, curl and wget.
# The nginx instance uses its own configuration, files and logs in a temporary
# folder; the system's nginx and its configuration are never touched. Only the
# server's port is captured, so other loopback traffic stays out of the file.
#
# What the clients do, in this order (the order matters to the detector's
# duplicate rules, see tests/data/README.md):
#   curl  /media/clip.flv                      media
#   curl  /media/song.mp3                      media
#   wget  /media/clip.flv                      media, fetched again soon after
#   curl  /index.html /style.css /app.js /logo.png   ordinary pages, one connection
#   wget  /videos/movie.mp4                    media
#   curl  /videos/trailer.mp4, Referer .../ErrorPage.html   media, but the request holds "Error"
#   curl -L /go/video                          302 to /media/redirected.mp4, followed
#   curl  /media/missing.avi                   404
#   wget  /media/clip.flv                      media, fetched a third time
#   wget  /media/song.mp3                      media, fetched a second time
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
output=${1:-$(dirname "$here")/data/sample.pcap}

for tool in nginx tcpdump curl wget; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
        echo "record-sample: $tool is not installed" >&2
        exit 1
    fi
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
tcpdump_bin=$(command -v tcpdump || echo /usr/sbin/tcpdump)

work=$(mktemp -d /tmp/strandle-sample.XXXXXX)
nginx_pid=""
tcpdump_pid=""
cleanup() {
    if [ -n "$tcpdump_pid" ] && kill -0 "$tcpdump_pid" 2>/dev/null; then
        kill -INT "$tcpdump_pid" 2>/dev/null || true
        wait "$tcpdump_pid" 2>/dev/null || true
    fi
    if [ -n "$nginx_pid" ] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill -QUIT "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# True when something already listens on 127.0.0.1:$1.
port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

if [ -z "${PORT:-}" ]; then
    for _ in $(seq 50); do
        candidate=$((20000 + RANDOM % 40000))
        if ! port_in_use "$candidate"; then
            PORT=$candidate
            break
        fi
    done
fi
if [ -z "${PORT:-}" ] || port_in_use "$PORT"; then
    echo "record-sample: no free port found (or PORT=${PORT:-} is taken)" >&2
    exit 1
fi

# The served folder: small files with the first bytes of their formats.
# Zero filler keeps the bodies free of any text the detector looks for.
site=$work/site
mkdir -p "$site/media" "$site/videos"
make_file() { # path, size, leading bytes (printf format)
    { printf "$3"; head -c "$2" /dev/zero; } | head -c "$2" >"$site/$1"
}
make_file media/clip.flv 3000 'FLV\001\005\000\000\000\011'
make_file media/song.mp3 2500 'ID3\003\000\000\000\000\000\000'
make_file videos/movie.mp4 4000 '\000\000\000\030ftypmp42'
make_file videos/trailer.mp4 2000 '\000\000\000\030ftypisom'
make_file media/redirected.mp4 2000 '\000\000\000\030ftypmp42'
make_file logo.png 600 '\211PNG\r\n\032\n'
cat >"$site/index.html" <<'EOF'
<!DOCTYPE html>
<html><head><title>Sample</title><link rel="stylesheet" href="/style.css"></head>
<body><img src="/logo.png"><p>Sample page.</p><script src="/app.js"></script></body></html>
EOF
printf 'body { margin: 0; font-family: sans-serif; }\n' >"$site/style.css"
printf 'document.title = "Sample";\n' >"$site/app.js"
# nginx workers run as an unprivileged user: let them read the folder.
chmod 755 "$work"
chmod -R a+rX "$site"

# Every path nginx would write is inside the temporary folder.
cat >"$work/nginx.conf" <<EOF
worker_processes 1;
pid $work/nginx.pid;
lock_file $work/nginx.lock;
error_log $work/error.log;
events { worker_connections 64; }
http {
    access_log $work/access.log;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    types {
        text/html html;
        text/css css;
        application/javascript js;
        image/png png;
        video/x-flv flv;
        audio/mpeg mp3;
        video/mp4 mp4;
    }
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:$PORT;
        root $site;
        location = /go/video { return 302 /media/redirected.mp4; }
    }
}
EOF
"$nginx_bin" -e "$work/error.log" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
nginx_pid=$!

base=http://127.0.0.1:$PORT
for _ in $(seq 100); do
    if curl -q -s -o /dev/null "$base/index.html"; then
        break
    fi
    if ! kill -0 "$nginx_pid" 2>/dev/null; then
        echo "record-sample: nginx did not start:" >&2
        cat "$work/error.log" >&2 || true
        exit 1
    fi
    sleep 0.1
done

# tcpdump opens its output after dropping to the tcpdump user: write into a
# folder that user can write, then move the file into place.
mkdir -m 1777 "$work/capture"
capture=$work/capture/sample.pcap
"$tcpdump_bin" -i lo -s 262144 --immediate-mode -U -n -w "$capture" "tcp port $PORT" 2>"$work/tcpdump.log" &
tcpdump_pid=$!
for _ in $(seq 100); do
    grep -q "listening on" "$work/tcpdump.log" && break
    if ! kill -0 "$tcpdump_pid" 2>/dev/null; then
        echo "record-sample: tcpdump did not start:" >&2
        cat "$work/tcpdump.log" >&2
        exit 1
    fi
    sleep 0.1
done

fetch_curl() { curl -q -s -S -o /dev/null "$@"; }
# wget reports 404 with a non-zero status like any other failure.
fetch_wget() { wget --no-config -q -O /dev/null "$@"; }

fetch_curl "$base/media/clip.flv"
fetch_curl "$base/media/song.mp3"
fetch_wget "$base/media/clip.flv"
fetch_curl "$base/index.html" "$base/style.css" "$base/app.js" "$base/logo.png" \
    -o /dev/null -o /dev/null -o /dev/null
fetch_wget "$base/videos/movie.mp4"
fetch_curl --referer "$base/ErrorPage.html" "$base/videos/trailer.mp4"
fetch_curl -L "$base/go/video"
status=$(curl -q -s -o /dev/null -w '%{http_code}' "$base/media/missing.avi")
[ "$status" = 404 ] || { echo "record-sample: expected 404, got $status" >&2; exit 1; }
fetch_wget "$base/media/clip.flv"
fetch_wget "$base/media/song.mp3"

# Let the last FIN/ACK exchange reach the capture before stopping it.
sleep 1
kill -INT "$tcpdump_pid"
wait "$tcpdump_pid" || true
tcpdump_pid=""
cat "$work/tcpdump.log" >&2

mkdir -p "$(dirname "$output")"
cp "$capture" "$output"
chmod 644 "$output"
echo "record-sample: wrote $output ($(stat -c %s "$output") bytes, server port $PORT)" >&2
if command -v editcap >/dev/null 2>&1; then
    pcapng=${output%.pcap}.pcapng
    editcap -F pcapng "$output" "$pcapng"
    echo "record-sample: wrote $pcapng" >&2
fi
# The URLs carry the port: sample.expected must be checked and written again.
echo "record-sample: the expected URLs now use port $PORT" >&2
