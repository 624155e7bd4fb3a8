#!/usr/bin/env bash
# Installs what is needed, builds, and runs the server in the foreground (Ctrl+C ends it).
# Settings (oda.json) and the log (talvik.log) live in the repository's root folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/kurulum.sh
./scripts/derle.sh -DTALVIK_TESTS=OFF
exec ./build/sunucu/talvik-sunucu "$@"
