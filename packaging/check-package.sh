#!/usr/bin/env bash
# Installs the built Debian package on this machine, uses it as a user
# would, purges it, and lists whatever it left behind. Run as root:
#
#     packaging/check-package.sh [PACKAGE.deb]
#
# (by default the newest build/strandle_*.deb). A temporary user, made a
# member of strandle-capture once the package is in, opens the window from
# /usr/bin/strandle under Xvfb, takes an offer into its save folder, and
# captures with strandle-scan; a user who is not a member is refused. That
# part runs in a network namespace of its own, so that other traffic on the
# machine's loopback is not offered. Every check prints "ok" or "FAIL"; the
# exit status is 1 when any failed.
set -uo pipefail

if [[ $(id -u) != 0 ]]; then
    echo "check-package: run as root (it installs and purges the package and makes a user)" >&2
    exit 1
fi
# shellcheck disable=SC2012 # the names are the package files CPack writes
deb=${1:-$(ls -t "$(dirname "$0")"/../build/strandle_*.deb 2>/dev/null | head -n 1)}
if [[ -z $deb || ! -f $deb ]]; then
    echo "check-package: no package to check (make package writes build/strandle_VERSION_ARCH.deb)" >&2
    exit 1
fi
deb=$(realpath "$deb")

failures=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
# check DESCRIPTION COMMAND...: runs the command, passes when it succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
section() { echo; echo "== $*"; }

user=strandle-check-$$
netns=strandle-check-$$
work=$(mktemp -d /tmp/strandle-check-XXXXXX)
pids=()
# Ends the programs this check started in the background.
stop_started() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    pids=()
}
cleanup() {
    stop_started
    ip netns del "$netns" 2>/dev/null
    id "$user" &>/dev/null && userdel --remove "$user" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
apt_options=(-o DPkg::Lock::Timeout=600 -y -q)

# The paths of the root file system, but for those that change all the time
# or belong to users and other work; compared before and after.
snapshot() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
        -o -path /home -o -path /root -o -path /work -o -path /var/log -o -path /var/cache -o -path /var/lib/apt \
        -o -path /var/lib/dpkg -o -path /var/mail -o -path /var/spool -o -path /var/backups \) -prune -o -print \
        2>/dev/null | LC_ALL=C sort
}

section "the package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Section
if dpkg-query -W -f='${Status}' strandle 2>/dev/null | grep -q "ok installed"; then
    echo "strandle is installed already: purging it first"
    apt-get "${apt_options[@]}" purge strandle >/dev/null
fi
if getent group strandle-capture >/dev/null; then
    echo "note  the group strandle-capture exists already (a cmake --install?); the purge removes it"
fi
helper_entry=$(dpkg-deb --contents "$deb" | grep ' ./usr/lib/strandle/strandle-capture-helper$')
check "the helper is packed as root/root 0750 (only root may run it before postinst)" \
    grep -q '^-rwxr-x--- root/root ' <<<"$helper_entry"
# The user exists before the install, as users do. It gets no subordinate
# ids, for which useradd would leave backups of /etc/subuid and /etc/subgid.
useradd --create-home --shell /bin/bash -K SUB_UID_COUNT=0 -K SUB_GID_COUNT=0 "$user"
home=$(getent passwd "$user" | cut -d: -f6)
snapshot >"$work/before"

section "install"
if ! apt-get "${apt_options[@]}" install "$deb" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "apt-get install $deb"
    exit 1
fi
grep '^strandle:' "$work/install.log"
pass "apt-get install $deb"
version=$(dpkg-query -W -f='${Version}' strandle)

section "programs and layout"
check "strandle-scan is found on PATH as /usr/bin/strandle-scan" test "$(command -v strandle-scan)" = /usr/bin/strandle-scan
check "strandle-scan --version answers \"strandle-scan $version\"" test "$(strandle-scan --version)" = "strandle-scan $version"
check "strandle --version answers without a display" \
    test "$(env -u DISPLAY -u WAYLAND_DISPLAY strandle --version)" = "strandle $version"
for program in avformat.dll strandle-capture-helper; do
    check "$program --version answers" test "$(/usr/lib/strandle/$program --version)" = "$program $version"
done
for command in strandle strandle-scan; do
    check "/usr/bin/$command links to ../lib/strandle/$command" test "$(readlink /usr/bin/$command)" = "../lib/strandle/$command"
done
helper=/usr/lib/strandle/strandle-capture-helper
check "the helper is root:strandle-capture, mode 750" test "$(stat -c '%U:%G %a' $helper)" = "root:strandle-capture 750"
check "the helper holds cap_net_raw+ep" bash -c "getcap $helper | grep -q 'cap_net_raw=ep'"

section "desktop entry, icons, manual pages"
entry=/usr/share/applications/strandle.desktop
# Hints are shown but pass: the entry belongs in two main categories on purpose.
validation=$(desktop-file-validate "$entry" 2>&1)
status=$?
[[ -n $validation ]] && echo "$validation"
check "desktop-file-validate accepts $entry (no error, no warning)" \
    bash -c "test $status = 0 && ! grep -qE ': (error|warning): ' <<<\"\$1\"" _ "$validation"
for size in 16 22 24 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/strandle.png
    check "icon $icon is ${size} x ${size}" bash -c "file -b $icon | grep -q 'PNG image data, $size x $size,'"
done
svg=/usr/share/icons/hicolor/scalable/apps/strandle.svg
if dpkg -L strandle | grep -qx "$svg"; then
    check "icon $svg is SVG" bash -c "file -b $svg | grep -q 'SVG Scalable Vector Graphics image'"
else
    echo "note  the package holds no scalable icon (built without Qt SVG)"
fi
for page in strandle strandle-scan; do
    check "man -w $page finds /usr/share/man/man1/$page.1.gz" test "$(man -w $page)" = "/usr/share/man/man1/$page.1.gz"
    check "man $page renders without warnings" \
        bash -c "warnings=\$(man --warnings -l /usr/share/man/man1/$page.1.gz 2>&1 >/dev/null); echo -n \"\$warnings\"; test -z \"\$warnings\""
done

section "browser companion"
companion=/usr/lib/strandle/strandle-companion
extension=/usr/share/strandle/extension
check "strandle-companion --version answers" test "$($companion --version)" = "strandle-companion $version"
check "the extension lies unpacked in $extension" test -f "$extension/manifest.json" -a -f "$extension/background.js"
# Chromium's id of an extension: the first 32 hex digits of the SHA-256 of
# its public key, written with the letters a to p.
extension_id=$(python3 -c 'import base64, hashlib, json, sys
key = base64.b64decode(json.load(open(sys.argv[1]))["key"])
print("".join(chr(ord("a") + int(digit, 16)) for digit in hashlib.sha256(key).hexdigest()[:32]))' "$extension/manifest.json")
# host_field FILE FIELD: one field of a host manifest, lists joined by spaces.
host_field() {
    python3 -c 'import json, sys
value = json.load(open(sys.argv[1]))[sys.argv[2]]
print(" ".join(value) if isinstance(value, list) else value)' "$1" "$2"
}
for folder in /etc/chromium/native-messaging-hosts /etc/opt/chrome/native-messaging-hosts /usr/lib/mozilla/native-messaging-hosts; do
    manifest=$folder/org.strandle.companion.json
    check "$manifest names $companion" test "$(host_field "$manifest" path 2>/dev/null)" = "$companion"
    if [[ $folder == /usr/lib/mozilla/* ]]; then
        check "$manifest lets companion@strandle.org in" \
            test "$(host_field "$manifest" allowed_extensions 2>/dev/null)" = "companion@strandle.org"
    else
        check "$manifest lets the packed extension ($extension_id) in" \
            test "$(host_field "$manifest" allowed_origins 2>/dev/null)" = "chrome-extension://$extension_id/"
    fi
done
for conffile in /etc/chromium/native-messaging-hosts/org.strandle.companion.json \
    /etc/opt/chrome/native-messaging-hosts/org.strandle.companion.json; do
    check "$conffile is a conffile" bash -c "dpkg-query -W -f='\${Conffiles}' strandle | grep -q ' $conffile '"
done
# A ping as the browser frames it (32-bit length in native order, then the
# JSON); with no Strandle running the host says so.
ping_answer=$(python3 -c 'import json, struct, subprocess, sys
request = json.dumps({"type": "ping"}).encode()
out = subprocess.run([sys.argv[1], "chrome-extension://x/"], input=struct.pack("=I", len(request)) + request,
                     capture_output=True, timeout=20).stdout
answer = json.loads(out[4:4 + struct.unpack("=I", out[:4])[0]]) if len(out) >= 4 else {}
print(answer.get("type"), answer.get("reachable"))' "$companion" 2>&1)
check "the host answers a ping: Strandle is not reachable (\"$ping_answer\")" test "$ping_answer" = "status False"

section "as a user: the window, an offer, a capture"
check "$user is made a member of strandle-capture" usermod --append --groups strandle-capture "$user"
runtime=$work/runtime
install -d -m 0700 -o "$user" -g "$user" "$runtime"
chmod 0755 "$work"
mkdir -p "$work/www/media"
head -c 300000 /dev/urandom >"$work/www/media/clip01.mp4"
head -c 250000 /dev/urandom >"$work/www/media/clip02.mp4"

if ! ip netns add "$netns" || ! ip netns exec "$netns" ip link set lo up; then
    fail "a network namespace of the check's own (ip netns add)"
    exit 1
fi
in_netns() { ip netns exec "$netns" "$@"; }
# as_command USER COMMAND...: sets command to COMMAND run in the check's
# network as that user, with the groups of a login and a plain environment.
# Each step execs the next, so a background "${command[@]}" & leaves the
# program's own process in $!.
as_command() {
    local who=$1
    shift
    command=(ip netns exec "$netns" setpriv --reuid="$who" --regid="$(id -g "$who")" --init-groups --
             env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$(getent passwd "$who" | cut -d: -f6)" USER="$who"
             LOGNAME="$who" XDG_RUNTIME_DIR="$runtime" "$@")
}
as() {
    as_command "$@"
    "${command[@]}"
}

port=8080
url=http://127.0.0.1:$port/media
ip netns exec "$netns" python3 -m http.server --bind 127.0.0.1 --directory "$work/www" "$port" >"$work/http.log" 2>&1 &
pids+=($!)
fetch() { in_netns curl -sf -r 0-1023 -o /dev/null "$1"; }
check "the test server answers on 127.0.0.1:$port" wait_for 20 fetch "$url/clip02.mp4"

as_command "$user" Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24
"${command[@]}" 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
if ! wait_for 20 test -s "$work/display"; then
    cat "$work/xvfb.log"
    fail "Xvfb starts for $user"
    exit 1
fi
display=:$(head -n 1 "$work/display")
xdo() { as "$user" DISPLAY="$display" xdotool "$@"; }
# The mapped window of the program of that size (all are called Strandle).
window_of_size() {
    local window
    for window in $(xdo search --onlyvisible --name '^Strandle$' 2>/dev/null); do
        if xdo getwindowgeometry "$window" | grep -q "Geometry: $1\$"; then
            echo "$window"
            return 0
        fi
    done
    return 1
}
# Clicks as a hand does, arriving from a little to the left.
click() {
    xdo mousemove --window "$1" $(($2 - 10)) "$3" && xdo mousemove --window "$1" "$2" "$3" click 1
}

save_folder=$home/Downloads/Strandle
check "$save_folder does not exist before the first start" test ! -e "$save_folder"
as_command "$user" DISPLAY="$display" QT_QPA_PLATFORM=xcb /usr/bin/strandle --interface lo
"${command[@]}" 2>"$work/strandle.err" &
strandle_pid=$!
pids+=("$strandle_pid")
check "strandle (from /usr/bin, as $user) captures on lo through the helper" \
    wait_for 30 grep -q '^strandle: Capturing on lo (127.0.0.1)$' "$work/strandle.err"
mapped() { window_of_size "$1" >/dev/null; }
check "its window (600x400) is mapped" wait_for 20 mapped 600x400
check "it made its save folder $save_folder" test -d "$save_folder"

fetch "$url/clip01.mp4"
offer=
wait_for 30 mapped 445x250 && offer=$(window_of_size 445x250)
if [[ -n $offer ]]; then
    pass "fetching $url/clip01.mp4 brings up an offer"
    click "$offer" 264 225
    check "Start takes it to Finished" \
        wait_for 30 grep -q '^strandle: clip01.mp4: Finished!' "$work/strandle.err"
    check "the file is saved whole into $save_folder" cmp -s "$work/www/media/clip01.mp4" "$save_folder/clip01.mp4"
else
    fail "fetching $url/clip01.mp4 brings up an offer"
fi
main=$(window_of_size 600x400)
[[ -n $main ]] && click "$main" 589 10
if wait_for 20 bash -c "! kill -0 $strandle_pid 2>/dev/null"; then
    wait "$strandle_pid"
    check "the close button ends strandle with status 0" test $? = 0
else
    fail "the close button ends strandle"
fi
echo "--- strandle's stderr:"
cat "$work/strandle.err"

as_command "$user" strandle-scan --interface lo
"${command[@]}" >"$work/scan.out" 2>"$work/scan.err" &
scan_pid=$!
pids+=("$scan_pid")
check "strandle-scan (from PATH, as $user) captures on lo" \
    wait_for 20 grep -q '^strandle-scan: capturing on lo (127.0.0.1)$' "$work/scan.err"
fetch "$url/clip02.mp4"
check "it prints the URL curl fetched" wait_for 20 grep -qx "$url/clip02.mp4" "$work/scan.out"
# SIGTERM: a shell without job control starts background programs with
# SIGINT ignored.
kill -TERM "$scan_pid"
wait "$scan_pid"
check "SIGTERM ends it with status 0" test $? = 0
check "its summary counts one URL" grep -q 'URLs handed off: 1,' "$work/scan.err"
echo "--- strandle-scan's stdout and stderr:"
cat "$work/scan.out" "$work/scan.err"

as nobody timeout 20 strandle-scan --interface lo >/dev/null 2>"$work/refused.err"
status=$?
check "a user outside strandle-capture is refused (status 1)" test $status = 1
check "the refusal names the helper beside the real program" \
    grep -q "setcap cap_net_raw+ep $helper" "$work/refused.err"

section "purge"
mapfile -t owned < <(dpkg -L strandle)
if apt-get "${apt_options[@]}" purge strandle >"$work/purge.log" 2>&1; then
    pass "apt-get purge strandle"
else
    cat "$work/purge.log"
    fail "apt-get purge strandle"
fi
# The user goes before the second look at the disk, its home with it.
stop_started
check "the temporary user $user is removed" userdel --remove "$user" 2>/dev/null

leftovers=()
for path in "${owned[@]}"; do
    [[ $path == /. ]] && continue
    [[ -e $path || -L $path ]] || continue
    # Folders that other packages hold too (/usr/bin, /usr/share/man/man1) stay.
    dpkg-query -S "$path" &>/dev/null && continue
    leftovers+=("$path")
done
getent group strandle-capture >/dev/null && leftovers+=("the group strandle-capture")
[[ -e /usr/lib/strandle ]] && leftovers+=("/usr/lib/strandle")
compgen -G "/var/lib/dpkg/info/strandle.*" >/dev/null && leftovers+=(/var/lib/dpkg/info/strandle.*)
snapshot >"$work/after"
cat /var/lib/dpkg/info/*.list | LC_ALL=C sort -u >"$work/packaged"
while IFS= read -r path; do
    leftovers+=("$path (new since the install)")
done < <(LC_ALL=C comm -13 "$work/before" "$work/after" | LC_ALL=C comm -23 - "$work/packaged")

if ((${#leftovers[@]} == 0)); then
    pass "the purge left nothing behind"
else
    fail "the purge left ${#leftovers[@]} things behind:"
    printf '      %s\n' "${leftovers[@]}"
fi

echo
if ((failures > 0)); then
    echo "check-package: $failures checks failed"
    exit 1
fi
echo "check-package: all checks passed"
