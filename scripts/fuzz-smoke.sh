#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time, all at once, starting from the
# seed corpus kept in fuzz/corpus/<target>/. Any crash, leak, time-out or sanitizer report fails the run;
# the input that caused it is kept in build-fuzz/fuzz/artifacts-<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${FUZZ_SECONDS:-10}
BUILD=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_BUILD_FUZZ=ON > /dev/null
targets=$(sed -n 's/^vorn_add_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
cmake --build "$BUILD" -j "$(nproc)" --target $targets

pids=()
for t in $targets; do
  corpus="$BUILD/fuzz/corpus-$t"
  artifacts="$BUILD/fuzz/artifacts-$t/"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  "$BUILD/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" > "$BUILD/fuzz/$t.log" 2>&1 &
  pids+=("$t:$!")
done

failed=0
for entry in "${pids[@]}"; do
  t=${entry%%:*}
  if wait "${entry#*:}"; then
    echo "== $t (${SECONDS_PER_TARGET}s): $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/fuzz/$t.log" | tr -s ' ') ok"
  else
    failed=1
    echo "== $t (${SECONDS_PER_TARGET}s): FAILED"
    grep -v '^#' "$BUILD/fuzz/$t.log" | tail -40
  fi
done
exit "$failed"
