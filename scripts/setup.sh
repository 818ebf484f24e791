#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", "bench",
# "fuzz" or "package", testing, benchmarking, fuzzing or packing and checking
# the Debian package) Strandle needs. Quiet and quick when all are there.
set -euo pipefail

mode=${1:-build}
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libpcap-dev ffmpeg fonts-wine)
case "$mode" in
    build) ;;
    test) packages+=(libgtest-dev libgmock-dev googletest curl libcap2-bin nginx openssl iproute2 xdotool
                     xvfb xauth x11-utils fonts-dejavu-core imagemagick chromium
                     dbus-daemon at-spi2-core python3-pyatspi nodejs) ;;
    bench) packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev
                      tcpdump tshark httpry time nginx wrk bc curl libcap2-bin) ;;
    # clang with libFuzzer and the sanitizer runtimes.
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # dpkg-shlibdeps and file for the package's dependencies, Qt SVG for the
    # scalable icon, then what packaging/check-package.sh runs.
    package) packages+=(dpkg-dev file qt6-svg-dev desktop-file-utils groff-base man-db libcap2-bin passwd
                        xvfb xauth xdotool curl python3) ;;
    *) echo "usage: $0 [build|test|bench|fuzz|package]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) != 0 ]]; then
    echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt_options=(-o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends)
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get "${apt_options[@]}" install "${missing[@]}" >/dev/null
