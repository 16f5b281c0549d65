#!/usr/bin/env bash
# Configures and builds into build/ (release with line tables). Arguments name the targets
# to build (default: everything). TERRAVOX_WERROR=ON makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERRAVOX_WERROR="${TERRAVOX_WERROR:-OFF}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j "$(nproc)" --target "$@"
else
  cmake --build build -j "$(nproc)"
fi
