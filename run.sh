#!/usr/bin/env bash
# Installs what is missing, builds, and runs the server on worlds/world (extra arguments
# go to the server).
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
exec build/terravox --world worlds/world "$@"
