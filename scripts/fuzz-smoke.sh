#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${FUZZ_SECONDS:-10}
BUILD=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_BUILD_FUZZ=ON > /dev/null
targets=$(sed -n 's/^vorn_add_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
cmake --build "$BUILD" -j "$(nproc)" --target $targets
for t in $targets; do
  corpus="$BUILD/fuzz/corpus-$t"
  mkdir -p "$corpus"
  echo "== $t (${SECONDS_PER_TARGET}s)"
  "$BUILD/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -3
done
