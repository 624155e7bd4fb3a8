#!/usr/bin/env bash
# Installs what is needed, builds everything with the tests (the Windows program too), and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/kurulum.sh
# A short run of every fuzz target first (longer runs by hand: scripts/fuzz.sh 600).
./scripts/fuzz.sh 10
./scripts/derle.sh -DTALVIK_TESTS=ON
(cd tests && npm ci --no-audit --no-fund --loglevel=error)
(cd build && ctest --output-on-failure -j 2 --timeout 900)
# The Windows program, cross-built, and its tests under Wine.
./scripts/windows-test.sh
