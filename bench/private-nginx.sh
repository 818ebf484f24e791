# Sourced by the benchmarks that serve from a private nginx on 127.0.0.1:
# nginx runs with its own prefix, configuration and logs, as one process, and
# the system's nginx is never touched. The caller defines fail MESSAGE.

# free_port: sets port to a port on 127.0.0.1 that refuses connections.
free_port() {
    local try candidate
    port=
    for ((try = 0; try < 50; try++)); do
        candidate=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
            port=$candidate
            return 0
        fi
    done
    fail "no free port found on 127.0.0.1"
}

# start_nginx DIR: runs nginx with DIR/nginx.conf (listening on $port) in the
# background, sets nginx_pid, and returns once the port answers.
start_nginx() {
    local dir=$1 try
    nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
    nginx_pid=$!
    for ((try = 0; try < 100; try++)); do
        kill -0 "$nginx_pid" 2>/dev/null || { cat "$dir/error.log" >&2; fail "nginx did not start"; }
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    fail "nginx did not listen on 127.0.0.1:$port"
}

# serve_folder DIR ROOT: runs nginx from DIR (made anew) serving the files of
# ROOT on $port, as start_nginx does.
serve_folder() {
    local dir=$1 root=$2
    rm -rf "$dir"
    mkdir -p "$dir"
    cat >"$dir/nginx.conf" <<CONF
daemon off;
master_process off;
pid $dir/nginx.pid;
error_log $dir/error.log error;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    server {
        listen 127.0.0.1:$port;
        root $root;
    }
}
CONF
    start_nginx "$dir"
}
