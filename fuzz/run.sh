#!/bin/sh
# Builds the sandbox fuzz target with clang and libFuzzer and runs it.
# Usage: fuzz/run.sh [SECONDS] [extra libFuzzer flags]   (default 600 seconds)
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_OUT:-$root/build-fuzz}
seconds=${1:-600}
[ $# -gt 0 ] && shift
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $(pkg-config --cflags lua5.1) \
  "$here/sandbox_fuzz.cpp" "$root"/engine/script/*.cpp \
  $(pkg-config --libs lua5.1) -o "$out/sandbox_fuzz"
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
exec "$out/sandbox_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -dict="$here/lua.dict" "$@" "$out/corpus"
