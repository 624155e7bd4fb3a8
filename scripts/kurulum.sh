#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages that are
# already installed are skipped, and apt is not touched at all when nothing is missing.
set -euo pipefail

paketler=(
  build-essential cmake pkg-config git
  libboost-dev nlohmann-json3-dev libssl-dev libsrtp2-dev libminiupnpc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  chromium fonts-noto-color-emoji python3-aiortc iproute2 procps pebble libnss3-tools
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin qt6-svg-dev
  xvfb xdg-utils x11-utils xdotool twm libxi-dev
  g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev x11-apps
  fakeroot lintian nsis
  alsa-utils  # its recorded words are the noise suppression test's voice
  dbus-daemon dbus-bin python3-dbus python3-gi weston qt6-wayland  # the Wayland shortcut tests: a stand-in portal, a headless screen
)
# Node.js may come from another source (its own npm); only add Debian's when none is there.
command -v node >/dev/null 2>&1 || paketler+=(nodejs)
command -v npm >/dev/null 2>&1 || paketler+=(npm)

eksik=()
for p in "${paketler[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || eksik+=("$p")
done
[ ${#eksik[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${eksik[@]}"
