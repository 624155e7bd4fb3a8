#!/usr/bin/env bash
# Draws simge/talvik.ico again from simge/talvik.svg with the Linux build's ikonUret (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target ikonUret -j2
gecici=$(mktemp -d)
trap 'rm -rf "$gecici"' EXIT
build/simge/ikonUret simge/talvik.svg "$gecici"
cp "$gecici/talvik.ico" simge/talvik.ico
