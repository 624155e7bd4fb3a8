#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/windows.sh), then runs them under Wine in a
# throw-away Wine prefix that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/windows.sh
(cd tests && npm ci --no-audit --no-fund --loglevel=error)

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/talvik-wine.XXXXXX")
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
# No Mono or Gecko: nothing here needs them, and without them Wine asks to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Headless; the tests that need a screen start their own Xvfb.
unset DISPLAY WAYLAND_DISPLAY
temizle() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap temizle EXIT

# The Wine server and its long-lived helpers (services, explorer) start here, with their output on
# /dev/null: started by a test instead, they would inherit its pipes and hold the runner open.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1

cd build-windows
ctest --output-on-failure -j 2 --timeout 900
# The installer, made from the programs above, and its own test in a prefix of its own.
(cd .. && ./scripts/windows-kurulum.sh --test)
