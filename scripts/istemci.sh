#!/usr/bin/env bash
# Installs what is needed, builds, and starts the desktop client; an invite link given as the
# argument opens that server and room. Each start registers talvik:// links for the user.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/kurulum.sh
./scripts/derle.sh -DTALVIK_TESTS=OFF
exec ./build/istemci/masaustu/talvik-istemci "$@"
