#!/usr/bin/env bash
# Installs what is missing, builds the server, and runs it on worlds/world (extra arguments
# go to the server; relative paths in them are taken from the folder this was started in).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/build.sh" terravox
exec "$root/build/terravox" --world "$root/worlds/world" "$@"
