#!/usr/bin/env bash
# Makes build-windows/Talvik-Kurulum-<version>.exe with NSIS from what scripts/windows.sh built
# (run that first); with --test, also tests the installer under Wine in a prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/kurulum.sh
b="$PWD/build-windows"
surum=$(sed -n 's/^#define TALVIK_SURUM "\(.*\)"$/\1/p' "$b/uretilen/temel/Surum.h")
dosyalar=("$b/talvik-sunucu.exe" "$b/talvik-istemci.exe" "$b/WebView2Loader.dll")
[ -f "$b/talvik-sunucu.exe" ] || { echo "Kurulum programı yapılamadı: önce scripts/windows.sh çalışmalı." >&2; exit 1; }
# As scripts/windows.sh, which skips the client without dotnet.
if [ ! -f "$b/talvik-istemci.exe" ]; then
  echo "Talvik-Kurulum atlandı: talvik-istemci.exe derlenmemiş (README: Windows istemcisi)."
  exit 0
fi
cikti="$b/Talvik-Kurulum-$surum.exe"
makensis -V2 -INPUTCHARSET UTF8 -DSURUM="$surum" -DKAYNAK="$b" -DIKON="$PWD/simge/talvik.ico" \
  -DBOYUT_KB="$(du -ck "${dosyalar[@]}" | tail -n1 | cut -f1)" -DCIKTI="$cikti" paket/windows/talvik.nsi
echo "$cikti ($(du -h "$cikti" | cut -f1))"
if [ "${1:-}" = "--test" ]; then
  (cd tests && npm ci --no-audit --no-fund --loglevel=error)
  # The shared helpers want the server program named; the test runs the installed one.
  cd tests && TALVIK_SUNUCU="$b/talvik-sunucu.exe" TALVIK_KURULUM="$cikti" TALVIK_SURUM="$surum" node --test windows/kurulum.test.mjs
fi
