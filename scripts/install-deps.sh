#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the build, the tests and the main job need, and nothing
# when all are there. Packages that exist in interchangeable variants (libcurl's development
# files for OpenSSL, GnuTLS or NSS) are left as the system has them. When another apt or
# dpkg holds the package lock, waits for it: DK_APT_LOCK_TIMEOUT seconds in all (600 unless
# set), then stops with a message saying so.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
LOCK_TIMEOUT="${DK_APT_LOCK_TIMEOUT:-600}"
LOCK_POLL=1

# binutils brings gold, the linker that lays out the plug-in's code (cmake/DorvikCodeLayout.cmake).
packages=(
    build-essential binutils cmake pkg-config ccache git python3 clang-format
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev googletest libbenchmark-dev
    lv2-dev lilv-utils sox xvfb xauth x11-utils
    libasound2-plugins
)
# Any one of these gives libcurl's headers and pkg-config file; the first is installed
# when none is.
curl_variants=(libcurl4-openssl-dev libcurl4-gnutls-dev libcurl4-nss-dev)

# One query for all (dpkg-query fails on names it has never heard of; those are missing).
status=$'\n'$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" "${curl_variants[@]}" 2>/dev/null || true)$'\n'
installed() { [[ "$status" == *$'\n'"$1 install ok installed"$'\n'* ]]; }

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
have_curl=0
for p in "${curl_variants[@]}"; do
    if installed "$p"; then have_curl=1; fi
done
[ "$have_curl" -eq 1 ] || missing+=("${curl_variants[0]}")

[ ${#missing[@]} -gt 0 ] || exit 0
echo "install-deps: installing ${missing[*]}"

# apt-get, waiting while another package manager holds its lock.
apt_run()
{
    local deadline=$((SECONDS + LOCK_TIMEOUT)) log status told=0
    log=$(mktemp)
    while :; do
        status=0
        $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=0 "$@" 2>"$log" || status=$?
        if [ "$status" -eq 0 ]; then
            rm -f "$log"
            return 0
        fi
        if ! grep -qiE "could not get lock|unable to acquire|unable to lock" "$log"; then
            cat "$log" >&2
            rm -f "$log"
            return "$status"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$log" >&2
            rm -f "$log"
            echo "install-deps: another apt or dpkg still holds the package lock after ${LOCK_TIMEOUT} s;" \
                 "let it finish (or set DK_APT_LOCK_TIMEOUT to wait longer) and run this again" >&2
            return 1
        fi
        if [ "$told" -eq 0 ]; then
            echo "install-deps: another apt or dpkg holds the package lock; waiting for it (up to ${LOCK_TIMEOUT} s)" >&2
            told=1
        fi
        sleep "$LOCK_POLL"
    done
}

apt_run update -qq
apt_run install -y -qq --no-install-recommends "${missing[@]}"
