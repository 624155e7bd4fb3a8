#!/usr/bin/env bash
# Builds the Debian packages talvik-sunucu_<version>_amd64.deb and talvik-istemci_<version>_amd64.deb
# into paketler/ and checks them with lintian. Reuses build/ as it is configured (scripts/test.sh
# builds it with the tests); a clean tree is built without them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/kurulum.sh
if [ -f build/CMakeCache.txt ]; then ./scripts/derle.sh; else ./scripts/derle.sh -DTALVIK_TESTS=OFF; fi
rm -rf paketler
cpack --config build/CPackConfig.cmake -B "$PWD/paketler" >/dev/null
rm -rf paketler/_CPack_Packages
lintian --fail-on error,warning paketler/*.deb
ls -l paketler/*.deb
