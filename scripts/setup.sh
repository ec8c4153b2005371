# SPDX-License-Identifier: GPL-3.0-or-later
# Shared set-up of scripts/test and scripts/run: installs what is missing from
# Debian's packages, then configures and builds into build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(cmake ninja-build g++ qt6-base-dev libqscintilla2-qt6-dev fonts-dejavu-core fonts-liberation2
          desktop-file-utils appstream bash-completion)
PACKAGES+=(libbenchmark-dev pkg-config libuchardet-dev)
# What the tests that look at the output as players do need: ffmpeg's
# reader and its subtitles filter (libass) and a WebVTT parser; the fonts
# they render with are above.
PACKAGES+=(ffmpeg python3-webvtt)

install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    # Another apt-get (an unattended upgrade) may hold the lock: wait for it.
    local wait=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${wait[@]}" update -qq
    "${sudo[@]}" apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -- -j"$(nproc)"
}

install_missing "${PACKAGES[@]}"
